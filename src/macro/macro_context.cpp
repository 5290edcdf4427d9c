/*
 * Runs macro text clause by clause. A context splits its tokens into clauses, each ending at a
 * depth-0 ";" or at the "}" that closes it, and Interpret routes each clause to assignment,
 * arithmetic, a condition, a nested body, a call, a return or an object command. Loop and compound
 * bodies run as child contexts that borrow the parent's tokens, copy its log handle and search its
 * variables; a called file runs as a fresh context with no parent. Every context of one top-level
 * run shares a MacroRunState, whose clause counter stops runaway macros. A context runs only after
 * its tokens were set from a loaded file or a body.
 */
#include "macro/macro_context.h"

#include <cmath>
#include <cstdarg>
#include <limits>
#include <numbers>

#include "macro/macro_loader.h"
#include "macro/object_commands.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/internet_session.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project/clip.h"

namespace vellum {

namespace {

// The two tokens a body starts with: an empty header clause.
constexpr std::string_view kBodyHeader[] = {"<vls>", ";"};

// Keywords match without regard to case, so "IF" and "If" both start a condition.
bool Is(std::string_view token, std::string_view keyword) {
    return EqualsNoCase(token, keyword);
}

using MathFunction = double (*)(double);
struct NamedFunction {
    std::string_view name;
    MathFunction function;
};
// The built-in one-argument functions that Evaluate looks up by name, without regard to case;
// int() is handled before this table.
const NamedFunction kFunctions[] = {
    {"acos", [](double v) { return std::acos(v); }},   {"asin", [](double v) { return std::asin(v); }},
    {"atan", [](double v) { return std::atan(v); }},   {"cos", [](double v) { return std::cos(v); }},
    {"cosh", [](double v) { return std::cosh(v); }},   {"exp", [](double v) { return std::exp(v); }},
    {"fabs", [](double v) { return std::fabs(v); }},   {"log", [](double v) { return std::log(v); }},
    {"log10", [](double v) { return std::log10(v); }}, {"sin", [](double v) { return std::sin(v); }},
    {"sinh", [](double v) { return std::sinh(v); }},   {"tan", [](double v) { return std::tan(v); }},
    {"tanh", [](double v) { return std::tanh(v); }},   {"sqrt", [](double v) { return std::sqrt(v); }},
};

// Converts a double for int(): NaN gives 0, and values beyond the int range clamp to its ends, so
// 3e9 gives the maximum. Anything else truncates toward zero, so -2.7 gives -2.
int TruncateToInt(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::string Str(std::string_view s) {
    return std::string(s);
}

} // namespace

// --- Environment -------------------------------------------------------------

std::uint32_t MacroEnvironment::Now() const {
    // Each hook falls back to the real clock, sleep or desktop when it is unset, so a default
    // environment behaves like the live program.
    return now ? now() : NowMs();
}

void MacroEnvironment::Sleep(std::uint32_t ms) const {
    if (sleep)
        sleep(ms);
    else
        SleepMs(ms);
}

Desktop& MacroEnvironment::TheDesktop() const {
    return desktop ? *desktop : CurrentDesktop();
}

// The objects table is created once per run state and shared by every context that holds this
// state.
MacroRunState::MacroRunState(MacroEnvironment env)
    : environment(std::move(env)), objects(std::make_unique<MacroObjects>()) {}

MacroRunState::~MacroRunState() = default;

// --- Construction ------------------------------------------------------------

MacroContext::MacroContext(Clip* owner, std::shared_ptr<MacroRunState> run)
    : owner_(owner), run_(std::move(run)) {}

// Loads the file by name through the macro folder; the context stays invalid if the name or the
// file is rejected.
MacroContext::MacroContext(Clip* owner, std::string_view name, std::shared_ptr<MacroRunState> run)
    : MacroContext(owner, std::move(run)) {
    LoadFile(name, false);
}

std::unique_ptr<MacroContext> MacroContext::FromPath(Clip* owner, const std::string& path,
                                                     std::shared_ptr<MacroRunState> run) {
    // Built through the private constructor so that the file can be loaded as a path rather than
    // as a confined name.
    std::unique_ptr<MacroContext> context(new MacroContext(owner, std::move(run)));
    context->LoadFile(path, true);
    return context;
}

// A body context prepends the empty header clause so that Run walks its tokens exactly like a
// file's. It copies the log handle without owning it and adds one level of depth.
MacroContext::MacroContext(MacroContext* parent, const std::string_view* tokens,
                           std::size_t count, bool loop)
    : owner_(parent->owner_),
      parent_(parent),
      run_(parent->run_),
      depth_(parent->depth_ + 1),
      loop_(loop),
      file_name_(parent->file_name_),
      log_(parent->log_) {
    tokens_.reserve(count + 2);
    tokens_.assign(std::begin(kBodyHeader), std::end(kBodyHeader));
    tokens_.insert(tokens_.end(), tokens, tokens + count);
    // Valid even with no body tokens: the header alone gives Run two tokens to walk.
    valid_ = true;
}

MacroContext::~MacroContext() {
    // Only the context that opened the log closes it; bodies hold a copy of the handle.
    if (log_ && owns_log_)
        std::fclose(log_);
}

void MacroContext::LoadFile(std::string_view name, bool from_path) {
    // A missing owner or run state, or a rejected name, leaves valid_ false, so Run returns false.
    if (!owner_ || !run_ || !IsMacroName(name))
        return;
    file_name_ = Bounded(name, kMaxMacroFileName);
    MacroFileText file;
    if (from_path) {
        // An embedded NUL would cut the path short once it is passed on as a C string, so such
        // paths are refused.
        if (name.find('\0') != std::string_view::npos)
            return;
        file = LoadMacroPath(Str(name));
    } else {
        // A named macro must stay inside the macro folder, and ConfineMacroName refuses names that
        // could step outside it.
        const std::optional<std::string> confined = ConfineMacroName(name);
        if (!confined)
            return;
        const std::string& folder = run_->environment.macro_folder;
        file = LoadNamedMacro(folder.empty() ? ProgramFolder() : folder, *confined,
                              run_->environment.session);
    }
    // Empty text, from a missing or unusable file, leaves the context invalid.
    if (!file.text.empty())
        SetTokens(std::move(file.text));
}

bool MacroContext::SetTokens(std::string text) {
    // The text is stored before tokenizing because the token views point into text_; tokenizing
    // the argument and then moving it could leave the views dangling.
    text_ = std::move(text);
    std::optional<std::vector<std::string_view>> tokens = TokenizeMacro(text_);
    if (!tokens)
        return false;
    tokens_ = std::move(*tokens);
    // At least three tokens are needed: the header and its ";" plus one clause.
    valid_ = tokens_.size() >= 3;
    return valid_;
}

bool MacroContext::MacroCommand(std::string_view verb, std::string* result) {
    return UIControl::MacroCommand(verb, result);
}

// --- Variables ---------------------------------------------------------------

MacroContext::MacroVariable* MacroContext::FindVariable(std::string_view name) {
    // Names are cut to kMaxMacroName characters, so longer spellings compare by their first
    // kMaxMacroName characters. The search runs innermost first, so a body's variable hides an
    // outer one of the same name.
    name = name.substr(0, kMaxMacroName);
    for (MacroContext* c = this; c; c = c->parent_)
        for (MacroVariable& v : c->variables_)
            if (EqualsNoCase(v.name, name))
                return &v;
    return nullptr;
}

MacroContext::MacroVariable* MacroContext::CreateVariable(std::string_view name) {
    // The limit holds per context. No check is made for an existing variable of the same name, and
    // FindVariable then returns the earliest one.
    if (variables_.size() >= kMaxMacroVariables) {
        Logf("Too many variables. Cannot create \"%s\"...", Str(name).c_str());
        return nullptr;
    }
    // Assignment relies on this: because the full limit is reserved once, push_back never
    // reallocates.
    if (variables_.capacity() < kMaxMacroVariables)
        variables_.reserve(kMaxMacroVariables); // pointers to variables stay valid
    variables_.push_back({Bounded(name, kMaxMacroName), {}});
    Logf("Created Variable \"%s\"...", variables_.back().name.c_str());
    return &variables_.back();
}

bool MacroContext::SetVariable(std::string_view name, std::string_view value) {
    // An existing variable in any enclosing context is updated in place; only when none exists is
    // a new one made in this context.
    MacroVariable* v = FindVariable(name);
    if (!v)
        v = CreateVariable(name);
    if (!v)
        return false;
    v->value = Bounded(value);
    Logf("Variable  \"%s\" changed to \"%s\"...", v->name.c_str(), v->value.c_str());
    return true;
}

bool MacroContext::SetVariableNumber(std::string_view name, double value) {
    // Numbers go through FormatMacroNumber, so every arithmetic result is stored as text.
    return SetVariable(name, FormatMacroNumber(value));
}

// --- The log -----------------------------------------------------------------

void MacroContext::OpenLog() {
    // Only a context without parent opens a log. A "debug" inside a body does nothing, while a
    // called file, having no parent, opens the file again.
    if (parent_)
        return;
    if (log_ && owns_log_)
        std::fclose(log_);
    log_ = nullptr;
    owns_log_ = false;
    // The folder is joined to kMacroLogName with nothing between, so a configured folder needs its
    // trailing separator.
    const std::string& folder = run_ ? run_->environment.log_folder : std::string();
    const std::string base = folder.empty() ? UserTempFolder() : folder;
    if (base.empty())
        return;
    // Mode "w" empties any earlier log of the same name.
    log_ = std::fopen((base + kMacroLogName).c_str(), "w");
    if (!log_)
        return;
    owns_log_ = true;
    std::fputs("Vellum Macro Debug Log\n", log_);
    std::fputs("==========================\n\n", log_);
    std::fprintf(log_, "log starts at clause %d...\n\n", clause_number_);
    std::fflush(log_);
}

void MacroContext::Log(std::string_view message) {
    if (log_)
        WriteLogLine(message);
}

void MacroContext::LogFormatted(const char* format, ...) {
    // vsnprintf returns the length it wanted, so a longer message is cut to the buffer, and n is
    // capped before use.
    char buffer[kMaxMacroValue * 2 + 512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    WriteLogLine(std::string_view(buffer, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                                sizeof buffer - 1)));
}

void MacroContext::WriteLogLine(std::string_view message) {
    if (!log_)
        return;
    const long size = std::ftell(log_);
    // Once the file passes kMaxMacroLogBytes, further lines are dropped.
    if (size < 0 || size > kMaxMacroLogBytes)
        return;
    // Seven spaces per enclosing context match the width of the "%05d: " prefix, so the lines of
    // nested bodies indent under their clause.
    for (const MacroContext* c = parent_; c; c = c->parent_)
        std::fputs("       ", log_);
    // The clause number is printed only on the first line a clause writes; its later lines get
    // blank padding.
    if (clause_number_ != last_logged_clause_) {
        std::fprintf(log_, "%05d: ", clause_number_);
        last_logged_clause_ = clause_number_;
    } else {
        std::fputs("       ", log_);
    }
    std::fwrite(message.data(), 1, message.size(), log_);
    std::fputc('\n', log_);
    std::fflush(log_);
}

// --- Run ---------------------------------------------------------------------

bool MacroContext::Run(std::string_view arguments, std::string* result) {
    // A null result is redirected to a local string so the rest can write through it
    // unconditionally.
    std::string scratch;
    if (!result)
        result = &scratch;
    result->clear();
    if (!valid_)
        return false;
    running_ = true;
    returned_ = false;
    return_value_.clear();
    // The argument text is cut at kMaxMacroValue and split into values, which the header clause
    // binds to its names by position.
    const std::vector<std::string> args = CutArguments(arguments.substr(0, kMaxMacroValue));
    clause_number_ = 0;
    std::size_t cursor = 0;
    MacroRunState& run = *run_;

    for (;;) {
        // Running off the end, or a break, ends the run as a success with an empty result.
        if (cursor >= tokens_.size() || !running_) {
            result->clear();
            return true;
        }
        // The counter is shared by the whole run, bodies and calls included. The stop message is
        // logged once, and over_budget lets RunMacroFile tell this case apart from a failing
        // clause.
        if (++run.clauses > run.environment.clause_budget) {
            if (!run.over_budget)
                Logf("Macro stopped after %llu clauses: it seems to run for ever.",
                     static_cast<unsigned long long>(run.environment.clause_budget));
            run.over_budget = true;
            return false;
        }
        ++clause_number_;

        // The next clause: up to a ";" at depth 0 (which belongs to no
        // clause) or through the "}" that brings the depth back to 0.
        const std::size_t begin = cursor;
        std::size_t end = cursor;
        int depth = 0;
        // Example: in the tokens a = 1 ; loop { x += 1 ; } ; the first clause is "a = 1" and the
        // second ends at the closing brace, since the inner ";" is at depth 1. The lone ";" after
        // it is read next as an empty clause.
        for (;;) {
            if (end >= tokens_.size()) {
                cursor = end;
                break;
            }
            const std::string_view t = tokens_[end];
            if (t == ";" && depth == 0) {
                cursor = end + 1;
                break;
            }
            if (t == "{") {
                ++depth;
            } else if (t == "}") {
                // A closing brace with no opener fails the whole run.
                if (depth == 0) {
                    Log("Closing parenthesis without matching opener...");
                    return false;
                }
                if (--depth == 0) {
                    ++end;
                    cursor = end;
                    break;
                }
            }
            ++end;
        }
        const std::string_view* clause = tokens_.data() + begin;
        std::size_t n = end - begin;
        // An empty clause (a ";" right after a braced one) is read from the
        // ";" it stands at, as one token.
        if (n == 0)
            n = 1;

        const std::string_view first = clause[0];
        // A header clause binds each name to the argument at its position, and names past the last
        // argument are created empty. A body's header has no names.
        if (Is(first, kMacroHeader)) {
            for (std::size_t i = 1; i < n; ++i) {
                if (i <= args.size())
                    SetVariable(clause[i], args[i - 1]);
                else
                    CreateVariable(clause[i]);
            }
        } else if (Is(first, "break")) {
            // A break here ends only this context; an enclosing context keeps running after the
            // body returns.
            running_ = false;
            Log("Hittin' the brakes...");
            result->clear();
            return true;
        } else if (Is(first, "return")) {
            // Return re-evaluates the joined words and marks every enclosing context as returned.
            std::vector<std::string_view> rest(clause + 1, clause + n);
            Return(JoinWithSpaces(rest));
            *result = return_value_;
            return true;
        } else if (Is(first, "debug")) {
            // A debug clause can appear anywhere. Lines logged before it are lost, and the log
            // records the clause number it started at.
            OpenLog();
        } else {
            // Each clause is echoed as its tokens joined by spaces, capped near kMaxMacroValue.
            if (log_) {
                std::string line;
                for (std::size_t i = 0; i < n && line.size() <= kMaxMacroValue; ++i) {
                    line.append(clause[i].substr(0, kMaxMacroValue));
                    line += ' ';
                }
                line += ';';
                WriteLogLine(line);
            }
            // Comment clauses are logged but never interpreted.
            if (first != "//") {
                std::string statement_result;
                if (!Interpret(clause, n, &statement_result))
                    return false;
                // A return reached inside a statement, such as a body or an if, stops this context
                // too and passes the value up.
                if (returned_) {
                    *result = return_value_;
                    return true;
                }
            }
        }
        // A loop body wraps to its start, header clause included, so it repeats until a break, a
        // return, a failure or the clause budget.
        if (loop_ && cursor >= tokens_.size())
            cursor = 0;
    }
}

// --- Interpret ---------------------------------------------------------------

bool MacroContext::Interpret(const std::string_view* t, std::size_t n, std::string* result) {
    // Checks run in this order, so an "=" or a compound operator as the second token wins over any
    // keyword: "if = 3" assigns a variable named if.
    std::string scratch;
    if (!result)
        result = &scratch;
    if (n == 0)
        return false;
    if (Is(t[0], "//")) {
        Log("Comment Clause... skipping...");
        return true;
    }
    if (n >= 2 && t[1] == "=")
        return Assignment(t, n, result);
    if (n >= 2 && (t[1] == "+=" || t[1] == "-=" || t[1] == "*=" || t[1] == "/="))
        return Calculation(t, n);
    if (Is(t[0], "if"))
        return Condition(t, n, result);
    if (t[0] == "{") {
        // The braces are stripped, and the inner tokens run as a compound body in a child context.
        if (t[n - 1] != "}" || n < 2) {
            Log("Compound statement missing ending \"}\"...");
            return false;
        }
        return RunBody(t + 1, n - 2, false, result);
    }
    // A loop statement "loop { ... }" strips three tokens: the keyword and both braces.
    if (n >= 2 && Is(t[0], "loop") && t[1] == "{") {
        if (t[n - 1] != "}" || n < 3) {
            Log("Loop statement missing ending \"}\"...");
            return false;
        }
        return RunBody(t + 2, n - 3, true, result);
    }
    // A break reached through an if also stops this context at its next clause, because Run checks
    // running_.
    if (Is(t[0], "break")) {
        running_ = false;
        Log("Hittin' the brakes...");
        return true;
    }
    // Unlike Run's own return clause, this path only leaves returned_ and return_value_ set, and
    // Run checks them after the statement.
    if (Is(t[0], "return")) {
        std::vector<std::string_view> rest(t + 1, t + n);
        Return(JoinWithSpaces(rest));
        return true;
    }
    // A call hands on the rest of the clause: the file name, then its arguments.
    if (Is(t[0], "call"))
        return CallMacro(t + 1, n - 1, result);
    // Anything else is an object command on the run's objects.
    return ObjectCommand(t, n, result);
}

// "x = v" evaluates one token. "x = call f.vlm args" and "x = command ..." store what the call or
// the command returns.
bool MacroContext::Assignment(const std::string_view* t, std::size_t n, std::string* result) {
    if (n < 3) {
        Log("Assignment requires 3 tokens minimum");
        return false;
    }
    MacroVariable* v = FindVariable(t[0]);
    if (!v)
        v = CreateVariable(t[0]);
    if (!v)
        return false;
    // The statement below may create variables of this context; the
    // variable's place stays (the list never grows past its reserve).
    if (n == 3) {
        std::string value;
        // If Evaluate fails, as with an unknown function or a non-numerical argument, the old
        // value stays and the statement still succeeds.
        if (Evaluate(t[2], &value))
            v->value = Bounded(value);
        return true;
    }
    std::string value;
    const bool ok = Is(t[2], "call") ? CallMacro(t + 3, n - 3, &value)
                                     : ObjectCommand(t + 2, n - 2, &value);
    // On failure the variable keeps its old value.
    if (!ok)
        return false;
    v->value = Bounded(value);
    Logf("New Value of variable \"%s\" is \"%s\".", v->name.c_str(), v->value.c_str());
    *result = v->value;
    return true;
}

// Handles compound arithmetic such as "x += y". Both sides must scan as numbers, and the result is
// stored back as formatted text.
bool MacroContext::Calculation(const std::string_view* t, std::size_t n) {
    if (n != 3) {
        Log("Calculations require 3 tokens exactly");
        return false;
    }
    MacroVariable* v = FindVariable(t[0]);
    // A missing variable starts at 0, so "x += 5" on a new x gives 5.
    if (!v) {
        v = CreateVariable(t[0]);
        if (!v)
            return false;
        v->value = "0";
    }
    std::string right_text;
    const bool evaluated = Evaluate(t[2], &right_text);
    // Values are scanned as float, so large or precise numbers lose precision before the double
    // arithmetic.
    const std::optional<float> left = ScanMacroNumber(v->value);
    if (!left) {
        Logf("Variable \"%s\" is not numerical... (\"%s\").", v->name.c_str(), v->value.c_str());
        return false;
    }
    const std::optional<float> right = evaluated ? ScanMacroNumber(right_text) : std::nullopt;
    if (!right) {
        Logf("Right side of expression is not numerical... (\"%s\").", right_text.c_str());
        return false;
    }
    const double a = *left;
    const double b = *right;
    double value = 0;
    // Only the operator's first character is read, and "/" falls to the default case. Example:
    // with x at 6, "x /= 4" stores 1.5, while "x /= 0" fails and leaves x at 6.
    switch (t[1][0]) {
    case '+': value = a + b; break;
    case '-': value = a - b; break;
    case '*': value = a * b; break;
    default:
        if (b == 0) {
            Log("Divide by 0 Error!");
            return false;
        }
        value = a / b;
        break;
    }
    const std::string name = v->name;
    return SetVariableNumber(name, value);
}

// A condition has the form "if a op b statement..."; its statement of at least one token runs only
// when the comparison holds.
bool MacroContext::Condition(const std::string_view* t, std::size_t n, std::string* result) {
    if (n < 5) {
        Log("Incomplete condition statement!");
        return false;
    }
    const std::string_view op = t[2];
    if (op != "<" && op != ">" && op != "==" && op != ">=" && op != "<=") {
        Logf("Illegal comparison operator \"%s\".", Str(op).c_str());
        return false;
    }
    std::string a_text;
    std::string b_text;
    const bool a_ok = Evaluate(t[1], &a_text);
    const bool b_ok = Evaluate(t[3], &b_text);
    // Both sides are evaluated first, so variables and function calls work on either side. A right
    // side that is not numerical fails without a log line.
    const std::optional<float> a = a_ok ? ScanMacroNumber(a_text) : std::nullopt;
    if (!a) {
        Log("Left side of comparison is not numerical...");
        return false;
    }
    const std::optional<float> b = b_ok ? ScanMacroNumber(b_text) : std::nullopt;
    if (!b)
        return false;
    bool truth = false;
    if (op == "<")
        truth = *a < *b;
    else if (op == ">")
        truth = *a > *b;
    else if (op == "==")
        truth = *a == *b;
    else if (op == ">=")
        truth = !(*a < *b);
    else
        truth = *a <= *b;
    if (!truth) {
        Log("Condition FALSE. associated clause skipped...");
        return true;
    }
    Log("Condition TRUE. Interpreting associated clause...");
    // The trailing statement goes back through Interpret, so it may be another if, a body, a call
    // or a return.
    return Interpret(t + 4, n - 4, result);
}

bool MacroContext::RunBody(const std::string_view* tokens, std::size_t count, bool loop,
                           std::string* result) {
    // Depth counts bodies and calls together, so nesting to kMaxMacroDepth fails here instead of
    // growing the stack further.
    if (depth_ + 1 >= kMaxMacroDepth) {
        Log(loop ? "unable to create loop sub-macro" : "unable to create compound sub-macro");
        return false;
    }
    // The body lives in this stack frame and borrows tokens from tokens_, so it must not outlive
    // this call.
    MacroContext body(this, tokens, count, loop);
    if (!body.valid()) {
        Log(loop ? "loop sub-macro did not initialize properly"
                 : "compound sub-macro did not initialize properly");
        return false;
    }
    return body.Run({}, result);
}

void MacroContext::Return(std::string_view text) {
    // The return text is split again and each word evaluated: a variable gives its value, a
    // function call its result, and a word whose evaluation fails stays as written. Words past
    // kMaxReturnTokens are dropped.
    const std::optional<std::vector<std::string_view>> words = TokenizeMacro(text);
    std::vector<std::string> values;
    if (words) {
        for (std::size_t i = 0; i < words->size() && i < kMaxReturnTokens; ++i) {
            std::string value;
            values.push_back(Evaluate((*words)[i], &value) ? std::move(value) : Str((*words)[i]));
        }
    }
    std::vector<std::string_view> views(values.begin(), values.end());
    const std::string joined = JoinWithSpaces(views);
    int levels = 0;
    // Every context up the parent chain is marked, so each enclosing Run stops after its current
    // statement; the chain of a called file ends at that file.
    for (MacroContext* c = this; c; c = c->parent_) {
        c->returned_ = true;
        c->return_value_ = joined;
        ++levels;
    }
    if (levels >= 2)
        Logf("Returning \"%s\" (from %d Levels).", joined.c_str(), levels);
    else
        Logf("Returning \"%s\".", joined.c_str());
}

// The called file gets a fresh context with no parent, so it sees none of the caller's variables.
// It shares the run state, including the clause budget and the objects.
bool MacroContext::CallMacro(const std::string_view* t, std::size_t n, std::string* result) {
    if (n == 0) {
        Log("Call specified without file argument (2nd arg).");
        return false;
    }
    const std::string name = Str(t[0]);
    if (depth_ + 1 >= kMaxMacroDepth) {
        Logf("Unable to load macro file \"%s\".", name.c_str());
        return false;
    }
    MacroContext called(owner_, name, run_);
    // The depth is set after the constructor has loaded the file; it limits how deep this file may
    // nest.
    called.depth_ = depth_ + 1;
    if (!called.valid()) {
        Logf("macro file \"%s\" ain't \"ok\".", name.c_str());
        return false;
    }
    std::vector<std::string_view> arguments(t + 1, t + n);
    std::string value;
    // The rest of the clause is joined by spaces and becomes the argument text that the callee's
    // header binds.
    const bool ok = called.Run(JoinWithSpaces(arguments), &value);
    *result = value;
    return ok;
}

bool MacroContext::ObjectCommand(const std::string_view* t, std::size_t n, std::string* result) {
    return RunObjectCommand(*this, t, n, result);
}

// --- Values ------------------------------------------------------------------

bool MacroContext::Evaluate(std::string_view token, std::string* text) {
    // After leading spaces, a token of the form name(arg) is a function call. The name must have
    // no spaces, the argument must be at least one character with no space or ")". Any other token
    // is a variable or a literal.
    std::string_view form = token;
    while (!form.empty() && IsMacroSpace(form.front()))
        form.remove_prefix(1);
    const std::size_t open = form.find('(');
    if (open != std::string_view::npos && open > 0 && form.size() >= open + 3 &&
        form.back() == ')') {
        const std::string_view name = form.substr(0, open);
        // Example: "sin(PI)" gives the name sin and the argument PI, which NumericValue turns into
        // pi before sin is applied.
        const std::string_view argument = form.substr(open + 1, form.size() - open - 2);
        bool plain = true;
        for (char c : name)
            plain = plain && !IsMacroSpace(c);
        for (char c : argument)
            plain = plain && !IsMacroSpace(c) && c != ')';
        if (plain) {
            double value = 0;
            if (!NumericValue(argument, &value))
                return false;
            if (Is(name, "int")) {
                const int whole = TruncateToInt(value);
                *text = std::to_string(whole);
                Logf("%s converts to the integer \"%d\"...", Str(token).c_str(), whole);
                return true;
            }
            for (const NamedFunction& f : kFunctions) {
                if (Is(name, f.name)) {
                    *text = FormatMacroNumber(f.function(value));
                    Logf("%s evaluates to \"%s\"...", Str(token).c_str(), text->c_str());
                    return true;
                }
            }
            Logf("No built-in function \"%s()\"...", Str(name).c_str());
            // An unknown function name fails instead of falling back to a literal.
            return false;
        }
    }
    // The variable lookup uses the whole token, leading spaces included.
    if (MacroVariable* v = FindVariable(token)) {
        *text = v->value;
        Logf("The value of variable \"%s\" is \"%s\"...", v->name.c_str(), v->value.c_str());
        return true;
    }
    *text = Bounded(token);
    Logf("\"%s\" is a constant", text->c_str());
    return true;
}

// Lookup order is a variable's value, then the token as a number, then PI, so a variable named PI
// hides the constant.
bool MacroContext::NumericValue(std::string_view name, double* value) {
    *value = 0;
    if (MacroVariable* v = FindVariable(name)) {
        const std::optional<float> number = ScanMacroNumber(v->value);
        if (!number) {
            Logf("Variable \"%s\" is not numerical...(value=\"%s\") ", v->name.c_str(),
                 v->value.c_str());
            return false;
        }
        *value = *number;
        return true;
    }
    if (const std::optional<float> number = ScanMacroNumber(name)) {
        *value = *number;
        return true;
    }
    if (Is(name, "PI")) {
        *value = std::numbers::pi;
        return true;
    }
    Logf("Constant \"%s\" is not numerical...", Str(name).c_str());
    return false;
}

// --- Running a file ----------------------------------------------------------

bool RunMacroFile(Clip& root, const std::string& path, std::string_view arguments,
                  const MacroEnvironment& environment, std::string* result, std::string* error) {
    // Each call gets a fresh run state, so clause counts and objects do not carry over between
    // runs.
    auto run = std::make_shared<MacroRunState>(environment);
    std::unique_ptr<MacroContext> context = MacroContext::FromPath(&root, path, run);
    // A file that did not load or tokenize is reported as not a macro.
    if (!context->valid()) {
        if (error)
            *error = path + " is not a macro file (it must be a readable \".vlm\" file that "
                            "begins with \"<vls>\")";
        return false;
    }
    const bool ok = context->Run(arguments, result);
    // over_budget separates a runaway macro from a clause that failed.
    if (!ok && error)
        *error = run->over_budget ? "the macro ran too long and was stopped"
                                  : "the macro stopped at a failing clause (its \"debug\" log "
                                    "tells which)";
    return ok;
}

bool RunNamedMacro(Clip& root, std::string_view name, std::string_view arguments,
                   std::string* result) {
    // Only the session is set, so the clock, sleep and desktop are the live ones and the default
    // clause budget applies.
    MacroEnvironment environment;
    environment.session = CurrentInternetSession();
    auto run = std::make_shared<MacroRunState>(environment);
    MacroContext context(&root, name, run);
    return context.Run(arguments, result);
}

} // namespace vellum
