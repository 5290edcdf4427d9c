/*
 * Keeps one variable's key-frame curve in a sorted array that grows in steps of kGrowthStep ahead
 * of inserts, so an insert shifts records in place. Reads go through search(), a binary search for
 * the last key frame at or before a time; value_at() then interpolates, and clamp() bounds the
 * result. Every edit passes through store(), change_key() or remove_range(), which record
 * committed state in each key frame and in removed_committed_. commit() accepts that state and
 * revert() rebuilds the committed curve from it. The text and menu commands read and set the curve
 * at the item's current time().
 */
#include "variables/variable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "platform/string_table.h"
#include "platform/text.h"

namespace vellum {

namespace {

// "%f" writes every integer digit: a value near the double range is over 300
// characters long.
std::string FormatValue(double v) {
    // A first call with no buffer only measures: snprintf answers the length without the NUL, e.g.
    // 8 for 1.5 ("1.500000"). A negative answer means an encoding error and yields an empty text.
    const int n = std::snprintf(nullptr, 0, "%f", v);
    if (n <= 0)
        return {};
    // One byte more for the NUL that snprintf always writes; the resize below drops it again.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f", v);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// A number the way "%f" scans one: leading blanks, then the longest number;
// anything after it is ignored. Single precision, as the command texts are.
std::optional<float> ScanFloat(const std::string& word) {
    const char* begin = word.c_str();
    char* end = nullptr;
    float v = std::strtof(begin, &end);
    // strtof leaves end at begin when no number starts the text, as for "abc"; "12px" reads as 12.
    // An out-of-range text such as "1e40" comes back as infinity, which the caller refuses.
    if (end == begin)
        return std::nullopt;
    return v;
}

} // namespace

// The name is cut to kMaxNameBytes so it fits the stored 256-byte name field with its NUL.
Variable::Variable(const VariableDesc& desc)
    : name_(desc.name.substr(0, kMaxNameBytes)), id_(desc.id), minimum_(desc.minimum),
      maximum_(desc.maximum), default_(desc.default_value), flags_(desc.flags) {
    const std::string& caption = StringById(id_);
    // An empty caption means the string table has no text for the id, so the symbolic name stands
    // in.
    display_name_ = caption.empty() ? name_ : caption;
    SetID(id_);
}

Variable::~Variable() = default;

double Variable::clamp(double v) const {
    // A NaN fails both comparisons below and would pass through unchanged, hence the swap for the
    // default first.
    if (std::isnan(v))
        v = default_;
    if (v > maximum_)
        return maximum_;
    if (v < minimum_)
        return minimum_;
    return v;
}

// Index of the last key frame whose time is <= t, or 0 when t precedes them
// all. Requires count_ > 0.
Variable::Search Variable::search(int t) const {
    const KeyFrame* k = keys_.get();
    int base = 0;
    int len = count_;
    // base only moves forward onto a key frame at or before t, so it ends on the last such one.
    // With times 0, 10, 20 and t = 15: half 1 moves base to 1 (10 <= 15); half 1 then tests 20 and
    // stays, giving {1, false}.
    while (len > 1) {
        const int half = len / 2;
        base = (k[base + half].time <= t) ? base + half : base;
        len -= half;
    }
    return {base, k[base].time == t};
}

double Variable::value_at(int t) const {
    if (count_ == 0)
        return clamp(default_);
    const KeyFrame* k = keys_.get();
    // Before the first key frame the curve holds the first value; this also keeps search() from
    // answering 0 for a time it precedes.
    if (count_ == 1 || t < k[0].time)
        return clamp(k[0].value);
    const Search s = search(t);
    const int i = s.index;
    // An exact hit, the last key frame or a hold variable needs no neighbour; otherwise key i + 1
    // exists.
    if (s.exact || i == count_ - 1 || (flags_ & kVarHold))
        return clamp(k[i].value);
    // Distances in 64 bits: two times at opposite ends of the 32-bit range are
    // further apart than an int holds.
    const double span = static_cast<double>(static_cast<std::int64_t>(k[i + 1].time) - k[i].time);
    const double a = static_cast<double>(static_cast<std::int64_t>(t) - k[i].time);
    const double b = static_cast<double>(static_cast<std::int64_t>(k[i + 1].time) - t);
    // Each key is weighted by the distance to the other one: keys (0, 0) and (10, 100) at t = 4
    // give a = 4, b = 6 and (4*100 + 6*0)/10 = 40.
    return clamp((a * k[i + 1].value + b * k[i].value) / span);
}

bool Variable::make_room() {
    // Keeps room for two more records before an insert. Otherwise reserve_keys() rounds up to the
    // next step: capacity 100 asks for 199 and gets 200, capacity 0 asks for 99 and gets 100.
    if (capacity_ > count_ + 1)
        return true;
    return reserve_keys(capacity_ + kGrowthStep - 1);
}

bool Variable::reserve_keys(int count) {
    // A negative count, or one whose rounded size passes the int range, fails with nothing
    // changed.
    if (count < 0)
        return false;
    if (capacity_ > count)
        return true;
    // Smallest multiple of the growth step that leaves a free record behind
    // `count`, so later inserts keep the step.
    const std::int64_t wanted = (static_cast<std::int64_t>(count) / kGrowthStep + 1) * kGrowthStep;
    if (wanted > std::numeric_limits<int>::max())
        return false;
    // The nothrow form turns an allocation failure into false, leaving the old array and count as
    // they were.
    std::unique_ptr<KeyFrame[]> grown(new (std::nothrow)
                                          KeyFrame[static_cast<std::size_t>(wanted)]);
    if (!grown)
        return false;
    // Only the count_ live records are copied; the rest of the new array is default-built.
    std::copy(keys_.get(), keys_.get() + count_, grown.get());
    keys_ = std::move(grown);
    capacity_ = static_cast<int>(wanted);
    return true;
}

void Variable::change_key(KeyFrame& key, double v) {
    // Only the first change after a commit saves the committed value; later changes keep it, so
    // revert() goes back past all of them. An inserted key frame stays inserted, since revert()
    // drops it anyway.
    if (key.edit_state == kKeyCommitted) {
        key.edit_state = kKeyChanged;
        key.saved_value = key.value;
    }
    key.value = v;
}

Variable::Stored Variable::store(int t, double v) {
    // A non-finite value or a failed growth leaves the curve untouched.
    if (!std::isfinite(v) || !make_room())
        return Stored::kNothing;
    KeyFrame* k = keys_.get();
    if (count_ == 0) {
        k[0] = KeyFrame{};
        k[0].time = t;
        k[0].value = v;
        k[0].saved_value = v;
        k[0].edit_state = kKeyInserted;
        count_ = 1;
        keys_dirty_ = true;
        return Stored::kAtTime;
    }
    // A single-value variable never gains a second key frame: its one key frame takes the value,
    // reporting kElsewhere when that key frame's time is not t.
    if (flags_ & kVarSingle) {
        change_key(k[0], v);
        return k[0].time == t ? Stored::kAtTime : Stored::kElsewhere;
    }
    const Search s = search(t);
    if (s.exact) {
        change_key(k[s.index], v);
        return Stored::kAtTime;
    }
    // search() answers index 0 also for a t before the first key frame, so the time decides the
    // slot. make_room() guaranteed the extra record that copy_backward writes into.
    const int at = (k[s.index].time < t) ? s.index + 1 : s.index;
    std::copy_backward(k + at, k + count_, k + count_ + 1);
    k[at] = KeyFrame{};
    k[at].time = t;
    k[at].value = v;
    k[at].saved_value = v;
    k[at].edit_state = kKeyInserted;
    ++count_;
    keys_dirty_ = true;
    return Stored::kAtTime;
}

bool Variable::set_key(int t, double v) {
    // kElsewhere counts as failure here but as success in put_value().
    return store(t, v) == Stored::kAtTime;
}

bool Variable::put_value(int t, double v) {
    return store(t, v) != Stored::kNothing;
}

bool Variable::key_at(int t) const {
    // search() requires at least one key frame.
    return count_ > 0 && search(t).exact;
}

void Variable::remove_range(int first, int last) {
    if (first >= last)
        return;
    KeyFrame* k = keys_.get();
    // Inserted key frames are dropped for good; committed or changed ones are saved with their
    // committed value so revert() can bring them back.
    for (int i = first; i < last; ++i) {
        if (k[i].edit_state == kKeyInserted)
            continue;
        KeyFrame committed = k[i];
        if (committed.edit_state == kKeyChanged)
            committed.value = committed.saved_value;
        committed.edit_state = kKeyCommitted;
        removed_committed_.push_back(committed);
    }
    // Closes the gap by shifting the tail down; the capacity is kept.
    std::copy(k + last, k + count_, k + first);
    count_ -= last - first;
}

bool Variable::delete_key(int t) {
    if (count_ == 0)
        return false;
    const Search s = search(t);
    if (!s.exact)
        return false;
    remove_range(s.index, s.index + 1);
    return true;
}

bool Variable::delete_keys_before(int t) {
    bool removed = false;
    if (count_ > 0) {
        const Search s = search(t);
        // The key frame at t must exist and have something before it: with keys at 0, 10 and 20
        // and t = 10, only the one at 0 goes.
        if (s.exact && s.index > 0) {
            remove_range(0, s.index);
            removed = true;
        }
    }
    HandleResult(removed ? kResultHandled : 0);
    return removed;
}

bool Variable::delete_keys_after(int t) {
    bool removed = false;
    if (count_ > 0) {
        const Search s = search(t);
        if (s.exact && s.index < count_ - 1) {
            remove_range(s.index + 1, count_);
            removed = true;
        }
    }
    HandleResult(removed ? kResultHandled : 0);
    return removed;
}

void Variable::clear_keys() {
    // Goes through remove_range() so the committed key frames can return on revert().
    remove_range(0, count_);
}

std::optional<int> Variable::previous_key(int t) const {
    // INT_MIN has nothing before it, and t - 1 below would overflow.
    if (count_ == 0 || t == std::numeric_limits<int>::min())
        return std::nullopt;
    const KeyFrame* k = keys_.get();
    if (count_ == 1)
        return k[0].time < t ? std::optional<int>(k[0].time) : std::nullopt;
    // Searching t - 1 finds the last key frame strictly before t; when t - 1 precedes them all,
    // index 0 fails the test below.
    const int i = search(t - 1).index;
    if (k[i].time < t)
        return k[i].time;
    return std::nullopt;
}

std::optional<int> Variable::next_key(int t) const {
    // INT_MAX has nothing after it, and t + 1 below would overflow.
    if (count_ == 0 || t == std::numeric_limits<int>::max())
        return std::nullopt;
    const KeyFrame* k = keys_.get();
    if (count_ == 1)
        return k[0].time > t ? std::optional<int>(k[0].time) : std::nullopt;
    const Search s = search(t + 1);
    // A key frame at t + 1 is the nearest one after t.
    if (s.exact)
        return t + 1;
    const int i = s.index;
    // The search answers 0 both for "before the first" and "at or after the
    // first", hence the look at key i itself.
    if (i <= count_ - 2 && k[i + 1].time > t)
        return k[i].time > t ? k[i].time : k[i + 1].time;
    return std::nullopt;
}

void Variable::commit() {
    // Every remaining key frame becomes the committed state and the removed ones are forgotten, so
    // a later revert() goes back only to here.
    KeyFrame* k = keys_.get();
    for (int i = 0; i < count_; ++i) {
        k[i].edit_state = kKeyCommitted;
        k[i].saved_value = k[i].value;
    }
    removed_committed_.clear();
    keys_dirty_ = false;
}

void Variable::revert() {
    KeyFrame* k = keys_.get();
    int kept = 0;
    // First pass: drop inserted key frames and restore changed ones, compacting in order.
    for (int i = 0; i < count_; ++i) {
        if (k[i].edit_state == kKeyInserted)
            continue;
        if (k[i].edit_state == kKeyChanged) {
            k[i].value = k[i].saved_value;
            k[i].edit_state = kKeyCommitted;
        }
        k[kept++] = k[i];
    }
    count_ = kept;
    // Removed committed key frames go back to their places. Their times are
    // free again (anything set there since was inserted, and just dropped), and
    // the committed curve once fitted in this array, which never shrinks.
    for (const KeyFrame& back : removed_committed_) {
        // lower_bound keeps the array sorted as each removed key frame returns, whatever order
        // they were removed in.
        const int at = static_cast<int>(
            std::lower_bound(k, k + count_, back.time,
                             [](const KeyFrame& key, int t) { return key.time < t; }) -
            k);
        std::copy_backward(k + at, k + count_, k + count_ + 1);
        k[at] = back;
        ++count_;
    }
    removed_committed_.clear();
    keys_dirty_ = false;
}

bool Variable::has_uncommitted_changes() const {
    // A removed committed key frame counts even when every remaining one is committed.
    if (!removed_committed_.empty())
        return true;
    for (int i = 0; i < count_; ++i)
        if (keys_[i].edit_state != kKeyCommitted)
            return true;
    return false;
}

void Variable::edit_key_value(int index, double v) {
    // An out-of-range index or a non-finite value is ignored.
    if (index < 0 || index >= count_ || !std::isfinite(v))
        return;
    change_key(keys_[index], v);
    keys_dirty_ = true;
}

void Variable::mark_changed_up_chain() {
    // Marks this item and each parent up to the root dirty.
    for (UIItem* item = this; item; item = item->parent())
        item->set_dirty(true);
}

bool Variable::Command(MainWindow* owner, int command_id, ResultFlags* out_flags) {
    constexpr int kNextKeyFrameValue = 610;
    constexpr int kPreviousKeyFrameValue = 611;
    if (command_id != kNextKeyFrameValue && command_id != kPreviousKeyFrameValue)
        return UIControl::Command(owner, command_id, out_flags);
    const std::optional<int> key =
        command_id == kNextKeyFrameValue ? next_key(time()) : previous_key(time());
    ResultFlags flags = 0;
    if (key) {
        // The owner's time moves through the root, so everything follows.
        const std::int64_t delta = std::int64_t{*key} - time();
        MoveGlobalTime(static_cast<int>(std::clamp<std::int64_t>(
            delta, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
        flags = kResultHandled;
    }
    if (out_flags)
        *out_flags = flags;
    // Both ids count as handled even without a key frame; out_flags then holds 0.
    return true;
}

bool Variable::MacroCommand(std::string_view verb, std::string* result) {
    if (UIControl::MacroCommand(verb, result))
        return true;
    if (result)
        result->clear();
    const std::vector<std::string> words = SplitWords(verb, kMaxCommandWords);
    // Verbs match ignoring case and need the exact word count, so "SetValue" with no argument or
    // with two is refused.
    if (words.size() == 1 && EqualsNoCase(words[0], "GetValue")) {
        if (result)
            *result = FormatValue(value_at(time()));
        return true;
    }
    if (words.size() != 2 || !EqualsNoCase(words[0], "SetValue"))
        return false;

    const std::string& word = words[1];
    double target = 0;
    bool report_old = false;
    if (EqualsNoCase(word, "Default") || EqualsNoCase(word, "dft")) {
        target = default_;
    } else if (EqualsNoCase(word, "Minimum") || EqualsNoCase(word, "min")) {
        target = minimum_;
    } else if (EqualsNoCase(word, "Maximum") || EqualsNoCase(word, "max")) {
        target = maximum_;
    } else {
        // The number passes through single precision, so "0.1" stores the float nearest 0.1,
        // widened to double.
        const std::optional<float> number = ScanFloat(word);
        if (!number || !std::isfinite(*number))
            return false;
        target = *number;
        report_old = true;
    }
    // Formatted before the store so the answer is the value the curve held; only a numeric set
    // returns it, and the named bounds leave the result empty.
    const std::string old = FormatValue(value_at(time()));
    const bool stored = put_value(time(), target);
    if (!stored)
        return false;
    if (report_old && result)
        *result = old;
    // Reached only after a successful store.
    mark_changed_up_chain();
    return true;
}

} // namespace vellum
