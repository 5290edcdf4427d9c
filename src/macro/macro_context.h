#pragma once
// The macro interpreter. A MacroContext is one running macro file, loop body
// or compound body: its tokens, its variables and where its run stands.
// Clauses run one after another on the calling thread; object commands go
// to the root clip's objects (object_commands.h).
//
// A body context borrows its tokens from the context that made it, so it
// lives only while the statement that made it runs. Variables are found in
// the context and then in each enclosing one; a called macro file starts a
// new chain with variables of its own.
//
// Failures are reported only as lines of the debug log, and only while a
// "debug" clause has it open.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "item/item.h"
#include "macro/macro_text.h"

namespace vellum {

class Clip;
class Desktop;
class InternetSession;
class MacroObjects;

// A run that starts more clauses than this, over all its bodies and calls,
// is stopped: a macro that loops for ever fails instead of hanging.
inline constexpr std::uint64_t kDefaultClauseBudget = 10'000'000;
// Bodies and calls nest at most this deep.
inline constexpr int kMaxMacroDepth = 128;
// The debug log stops growing here.
inline constexpr long kMaxMacroLogBytes = 64L << 20;
inline constexpr char kMacroLogName[] = "vldbg.log";

// What a run reaches outside itself. Tests and the fuzz target replace the
// clock, the sleep and the desktop; a run without a session never touches
// the network.
struct MacroEnvironment {
    Desktop* desktop = nullptr;           // none: the current desktop
    InternetSession* session = nullptr;   // none: no downloads
    std::function<std::uint32_t()> now;   // none: the steady clock in ms
    std::function<void(std::uint32_t)> sleep; // none: a real sleep
    // Macro names are looked for here ("" : the program folder).
    std::string macro_folder;
    // The log's folder ("": the user's private temporary folder).
    std::string log_folder;
    std::uint64_t clause_budget = kDefaultClauseBudget;

    std::uint32_t Now() const;
    void Sleep(std::uint32_t ms) const;
    Desktop& TheDesktop() const;
};

// What one top-level run and everything it calls share.
struct MacroRunState {
    MacroEnvironment environment;
    std::unique_ptr<MacroObjects> objects;
    std::uint64_t clauses = 0;
    bool over_budget = false;

    explicit MacroRunState(MacroEnvironment env);
    ~MacroRunState();
};

class MacroContext : public UIControl {
public:
    // A macro file by name (".vlm", relative to the macro folder): from its
    // cache, else a fresh download, else the local file (macro_loader.h).
    MacroContext(Clip* owner, std::string_view name, std::shared_ptr<MacroRunState> run);
    // A macro file given as a path: its cache beside it, else the file;
    // never downloaded.
    static std::unique_ptr<MacroContext> FromPath(Clip* owner, const std::string& path,
                                                  std::shared_ptr<MacroRunState> run);
    // A body of a loop or compound statement: the tokens are borrowed.
    MacroContext(MacroContext* parent, const std::string_view* tokens, std::size_t count,
                 bool loop);
    ~MacroContext() override;

    bool valid() const { return valid_; }
    bool is_loop() const { return loop_; }
    MacroContext* parent_context() const { return parent_; }
    const std::string& file_name() const { return file_name_; }
    const std::vector<std::string_view>& tokens() const { return tokens_; }
    Clip* owner() const { return owner_; }
    MacroRunState& run_state() const { return *run_; }

    // Runs the clauses with the argument text; false when a clause failed.
    // *result gets the return value, or stays empty.
    bool Run(std::string_view arguments, std::string* result);

    // Variables: this context, then each enclosing one.
    struct MacroVariable {
        std::string name;
        std::string value;
    };
    MacroVariable* FindVariable(std::string_view name);
    // In this context only; none (and a log line) when it has the most.
    MacroVariable* CreateVariable(std::string_view name);
    bool SetVariable(std::string_view name, std::string_view value);
    bool SetVariableNumber(std::string_view name, double value);
    int variable_count() const { return static_cast<int>(variables_.size()); }

    // A token's value: a function call, a variable's value or the token.
    bool Evaluate(std::string_view token, std::string* text);
    bool NumericValue(std::string_view name, double* value);
    // One statement; *result gets its result.
    bool Interpret(const std::string_view* tokens, std::size_t count, std::string* result);

    // The debug log (only a context without parent opens one).
    bool log_open() const { return log_ != nullptr; }
    void OpenLog();
    void Log(std::string_view message);
    // Forms the line only when the log is open.
    template <typename... Args>
    void Logf(const char* format, Args... args) {
        if (log_)
            LogFormatted(format, args...);
    }

    // "GetID" and "GetType" like every item; it answers no name.
    bool MacroCommand(std::string_view verb, std::string* result) override;

private:
    MacroContext(Clip* owner, std::shared_ptr<MacroRunState> run);
    void LoadFile(std::string_view name, bool from_path);
    bool SetTokens(std::string text);
    void LogFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteLogLine(std::string_view message);
    void Return(std::string_view text);
    bool RunBody(const std::string_view* tokens, std::size_t count, bool loop,
                 std::string* result);
    bool CallMacro(const std::string_view* tokens, std::size_t count, std::string* result);
    bool ObjectCommand(const std::string_view* tokens, std::size_t count, std::string* result);
    bool Assignment(const std::string_view* t, std::size_t n, std::string* result);
    bool Calculation(const std::string_view* t, std::size_t n);
    bool Condition(const std::string_view* t, std::size_t n, std::string* result);

    Clip* owner_ = nullptr;
    MacroContext* parent_ = nullptr;
    std::shared_ptr<MacroRunState> run_;
    int depth_ = 0; // bodies and calls above this one
    bool valid_ = false;
    bool loop_ = false;
    bool returned_ = false;
    bool running_ = false;
    std::string return_value_;
    std::string file_name_;
    std::string text_; // the file's text, which the tokens point into
    std::vector<std::string_view> tokens_;
    std::vector<MacroVariable> variables_;
    std::FILE* log_ = nullptr;
    bool owns_log_ = false;
    int clause_number_ = 0;
    int last_logged_clause_ = -1;
};

// Runs a macro file given as a path against the root clip: the way
// `vellum --macro` runs one. False when it is not a macro or a clause failed;
// *result gets the macro's result text.
bool RunMacroFile(Clip& root, const std::string& path, std::string_view arguments,
                  const MacroEnvironment& environment, std::string* result,
                  std::string* error = nullptr);

// Runs a macro by name (as a link or a "call" names it) against the root
// clip, with the program's session for downloads and its desktop.
bool RunNamedMacro(Clip& root, std::string_view name, std::string_view arguments,
                   std::string* result);

} // namespace vellum
