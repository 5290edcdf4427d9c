/*
 * Tests the desktop layer's dialogs, menus, cursors, clipboard and shell opening, mostly through
 * ScriptedDesktop, which answers from queues and shows nothing. Box and ClipMenu build the same
 * request and menu for many tests. Each ShowPopupMenu call gets a fresh ClipMenu. The scripted
 * tests check four things: queued answers are used in order within each kind of request, an answer
 * the request does not offer becomes the dismissal answer or 0, every question is recorded, and
 * numbers stay in range. The Qt tests only touch helpers and actions that never open a dialog, and
 * skip when no widget application exists.
 */
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <cmath>
#include <limits>

#include "platform/qt_desktop.h"
#include "platform/scripted_desktop.h"
#include "platform/surface.h"
#include "qt_test_application.h"

namespace vellum {
namespace {

// Builds a question box with a fixed caption and text. When default_answer is left empty, the
// box's own default rule applies, as tabled in DefaultsAndDismissal.
MessageBoxRequest Box(MessageButtons buttons, std::optional<MessageAnswer> default_answer = {}) {
    MessageBoxRequest r;
    r.caption = "Question";
    r.text = "Save Current Project ?";
    r.kind = MessageKind::Question;
    r.buttons = buttons;
    r.default_answer = default_answer;
    return r;
}

// Top level holds Play (183) and Delete (8) split by a separator, plus an empty sub-menu. The File
// sub-menu holds Open Project (25) and Save As (27), which the choice tests treat as disabled.
// Look-ups must therefore descend into sub-menus.
Menu ClipMenu() {
    Menu file;
    file.AddCommand(25, "Open Project").AddCommand(27, "Save As", false, true);
    Menu m;
    m.AddCommand(183, "Play").AddSeparator().AddCommand(8, "Delete", true);
    m.AddSubmenu("File", std::move(file));
    m.AddSubmenu("Empty", Menu{});
    return m;
}

// --- Message box rules -----------------------------------------------------

TEST(MessageBoxRules, DefaultsAndDismissal) {
    // Each row gives the buttons shown, the default the request names (empty for none), the answer
    // DefaultAnswer must give, and the answer for a box closed without pressing a button.
    const struct {
        MessageButtons buttons;
        std::optional<MessageAnswer> named;
        MessageAnswer default_answer;
        MessageAnswer dismissed;
    } cases[] = {
        {MessageButtons::Ok, {}, MessageAnswer::Ok, MessageAnswer::Ok},
        {MessageButtons::OkCancel, {}, MessageAnswer::Ok, MessageAnswer::Cancel},
        {MessageButtons::OkCancel, MessageAnswer::Cancel, MessageAnswer::Cancel,
         MessageAnswer::Cancel},
        {MessageButtons::YesNo, {}, MessageAnswer::Yes, MessageAnswer::No},
        {MessageButtons::YesNo, MessageAnswer::No, MessageAnswer::No, MessageAnswer::No},
        // A default the box does not show falls back to its first button.
        {MessageButtons::YesNo, MessageAnswer::Cancel, MessageAnswer::Yes, MessageAnswer::No},
        {MessageButtons::YesNoCancel, {}, MessageAnswer::Yes, MessageAnswer::Cancel},
    };
    for (const auto& c : cases) {
        const MessageBoxRequest r = Box(c.buttons, c.named);
        // DefaultAnswer reads the whole request because a named default counts only when that
        // button is shown. DismissAnswer needs only the button set; the table expects Cancel when
        // shown, else No, else Ok.
        EXPECT_EQ(DefaultAnswer(r), c.default_answer) << static_cast<int>(c.buttons);
        EXPECT_EQ(DismissAnswer(c.buttons), c.dismissed) << static_cast<int>(c.buttons);
    }
}

// --- Scripted desktop ------------------------------------------------------

TEST(ScriptedDesktop, AnswersInOrderThenDefaults) {
    ScriptedDesktop d;
    d.QueueMessageAnswer(MessageAnswer::No);
    d.QueueMessageAnswer(MessageAnswer::Cancel);
    d.QueueFile("/tmp/a.vpr");
    d.QueueFile("");
    d.QueueText("hello");
    d.QueueText(std::nullopt);
    d.QueueNumber(120.5);
    d.QueueColor(0x123456);
    // Eight entries spread over five separate queues, and pending_answers counts them all
    // together.
    EXPECT_EQ(d.pending_answers(), 8u);

    // Messages draw only from the message queue, in order: No first, then Cancel.
    EXPECT_EQ(d.ShowMessage(Box(MessageButtons::YesNoCancel)), MessageAnswer::No);
    EXPECT_EQ(d.ShowMessage(Box(MessageButtons::YesNoCancel)), MessageAnswer::Cancel);
    EXPECT_EQ(d.ShowMessage(Box(MessageButtons::YesNoCancel)), MessageAnswer::Yes); // default
    // With the queue empty, a named default that the box shows is returned.
    EXPECT_EQ(d.ShowMessage(Box(MessageButtons::YesNo, MessageAnswer::No)), MessageAnswer::No);

    FileDialogRequest open;
    open.title = "Open Project";
    EXPECT_EQ(d.ChooseFile(open), "/tmp/a.vpr");
    // An empty queued path and an exhausted queue both give an empty string, so callers treat both
    // as a cancelled dialog.
    EXPECT_EQ(d.ChooseFile(open), "");
    EXPECT_EQ(d.ChooseFile(open), ""); // nothing queued: cancelled

    TextEntryRequest text;
    text.initial = "initial";
    EXPECT_EQ(d.AskText(text), "hello");
    // A queued nullopt reads as a cancelled entry, exactly like an exhausted queue.
    EXPECT_EQ(d.AskText(text), std::nullopt);
    EXPECT_EQ(d.AskText(text), std::nullopt);

    NumberEntryRequest number;
    EXPECT_EQ(d.AskNumber(number), 120.5);
    EXPECT_EQ(d.AskNumber(number), std::nullopt);

    EXPECT_EQ(d.ChooseColor(ColorRequest{}), 0x123456);
    EXPECT_EQ(d.ChooseColor(ColorRequest{}), std::nullopt);

    // No menu choice was queued, so the popup gives 0, and by now every queued answer has been
    // used.
    EXPECT_EQ(d.ShowPopupMenu(ClipMenu()), 0);
    EXPECT_EQ(d.pending_answers(), 0u);
}

// Every call is recorded as a Question, whether it was answered or not. Kind, caption and text are
// taken from the request, and the request itself is kept in a variant.
TEST(ScriptedDesktop, RecordsWhatTheUserWouldHaveSeen) {
    ScriptedDesktop d;
    d.QueueMessageAnswer(MessageAnswer::Yes);
    d.ShowMessage(Box(MessageButtons::YesNo));
    FileDialogRequest save;
    save.mode = FileDialogMode::Save;
    save.title = "Save Composite Picture";
    save.filters = {{"Save Composite Picture", "*.bmp"}, {"All Files (*.*)", "*.*"}};
    d.ChooseFile(save);
    TextEntryRequest text;
    text.title = "Open Project URL";
    text.prompt = "Address";
    d.AskText(text);
    d.ShowPopupMenu(ClipMenu());

    const std::vector<Question> q = d.questions();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].kind, QuestionKind::Message);
    EXPECT_EQ(q[0].caption, "Question");
    EXPECT_EQ(q[0].text, "Save Current Project ?");
    EXPECT_TRUE(q[0].scripted);
    EXPECT_EQ(std::get<MessageBoxRequest>(q[0].request).buttons, MessageButtons::YesNo);

    EXPECT_EQ(q[1].kind, QuestionKind::SaveFile);
    EXPECT_EQ(q[1].caption, "Save Composite Picture");
    // scripted tells whether a queued answer was used: the message had one, the save dialog did
    // not.
    EXPECT_FALSE(q[1].scripted);
    EXPECT_EQ(std::get<FileDialogRequest>(q[1].request).filters.size(), 2u);

    EXPECT_EQ(q[2].kind, QuestionKind::Text);
    EXPECT_EQ(q[2].caption, "Open Project URL");
    // For text entry the prompt, not the initial value, becomes the question's text.
    EXPECT_EQ(q[2].text, "Address");

    EXPECT_EQ(q[3].kind, QuestionKind::Menu);
    // The variant holds the menu by value, so Find still works after the ClipMenu temporary is
    // gone. Find(25) has to search inside the File sub-menu.
    const Menu& shown = std::get<Menu>(q[3].request);
    ASSERT_NE(shown.Find(25), nullptr);
    EXPECT_EQ(shown.Find(25)->text, "Open Project");

    d.ClearRecords();
    EXPECT_TRUE(d.questions().empty());
}

TEST(ScriptedDesktop, OnlyWhatIsOfferedCanBeChosen) {
    ScriptedDesktop d;
    // A button the box does not show closes it instead.
    d.QueueMessageAnswer(MessageAnswer::Cancel);
    // Cancel is not a button on a YesNo box, so the queued answer is treated as closing the box,
    // which gives No.
    EXPECT_EQ(d.ShowMessage(Box(MessageButtons::YesNo)), MessageAnswer::No);

    const struct {
        int queued;
        int answer;
    } choices[] = {
        {183, 183}, // top level
        {25, 25},   // inside a sub-menu
        {27, 0},    // disabled
        {999, 0},   // not in the menu
        {0, 0},     // dismissed
    };
    // Each round queues one choice and shows a fresh menu. Disabled, unknown and zero choices all
    // come back as 0.
    for (const auto& c : choices) {
        d.QueueMenuChoice(c.queued);
        EXPECT_EQ(d.ShowPopupMenu(ClipMenu()), c.answer) << c.queued;
    }

    // A menu with nothing to choose is never shown and takes no answer.
    d.ClearRecords();
    // The menu below holds only a separator and an empty sub-menu, so nothing in it is selectable.
    // It is neither recorded nor given the queued 183, which stays pending.
    d.QueueMenuChoice(183);
    Menu separators_only;
    separators_only.AddSeparator().AddSubmenu("Empty", Menu{});
    EXPECT_EQ(d.ShowPopupMenu(separators_only), 0);
    EXPECT_TRUE(d.questions().empty());
    EXPECT_EQ(d.pending_answers(), 1u);
}

TEST(ScriptedDesktop, NumbersAndColoursStayInTheirRange) {
    ScriptedDesktop d;
    NumberEntryRequest bpm;
    bpm.minimum = 1;
    bpm.maximum = 999;
    d.QueueNumber(5000);
    d.QueueNumber(-3);
    d.QueueNumber(std::numeric_limits<double>::quiet_NaN());
    // Queued numbers are clamped to [minimum, maximum], so 5000 becomes 999 and -3 becomes 1. NaN
    // has no place in the range and counts as cancelled.
    EXPECT_EQ(d.AskNumber(bpm), 999);
    EXPECT_EQ(d.AskNumber(bpm), 1);
    EXPECT_EQ(d.AskNumber(bpm), std::nullopt);

    d.QueueColor(kNoColor);
    // kNoColor is not handed back as-is; the test expects 0xFFFFFF in its place.
    EXPECT_EQ(d.ChooseColor(ColorRequest{}), 0xFFFFFF);
}

TEST(ScriptedDesktop, RecordsCursorClipboardAndShell) {
    ScriptedDesktop d;
    EXPECT_EQ(d.cursor(), CursorShape::Arrow);
    d.SetCursor(CursorShape::Wait);
    // ProgramCursor maps 1 to 4 onto Program1 to Program4 and anything else onto Arrow, so 3 gives
    // Program3.
    d.SetCursor(ProgramCursor(3));
    EXPECT_EQ(d.cursor(), CursorShape::Program3);
    EXPECT_EQ(d.cursor_history(),
              (std::vector<CursorShape>{CursorShape::Wait, CursorShape::Program3}));
    EXPECT_EQ(ProgramCursor(1), CursorShape::Program1);
    EXPECT_EQ(ProgramCursor(4), CursorShape::Program4);
    EXPECT_EQ(ProgramCursor(0), CursorShape::Arrow);
    EXPECT_EQ(ProgramCursor(5), CursorShape::Arrow);

    // The scripted desktop reports success and records the target in opened().
    EXPECT_TRUE(d.OpenExternally("/tmp/out.avi"));
    EXPECT_EQ(d.opened(), std::vector<std::string>{"/tmp/out.avi"});

    // Long headless runs keep only the latest records.
    for (int i = 0; i < 3000; ++i)
        d.SetCursor(CursorShape::Arrow);
    // 3000 calls pass the cap, so the history is trimmed to kMaxRecords entries.
    EXPECT_EQ(d.cursor_history().size(), ScriptedDesktop::kMaxRecords);
}

// --- Clipboard packing -----------------------------------------------------

TEST(ClipboardCopy, PacksTheRegionOpaqueAndCutToTheSurface) {
    // A 4x3 surface whose pixel at (x, y) is y*16 + x with zero alpha, so each copied value shows
    // where it came from; 0x12 is x 2, y 1.
    auto s = Surface::Create(4, 3);
    {
        SurfaceLock lock(*s);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                lock.row(y)[x] = static_cast<uint32_t>(y * 16 + x); // alpha 0
    }
    ScriptedDesktop d;
    // The rectangle reaches past the surface, so the copy is cut to columns 2 to 3 and rows 1 to
    // 2. The result is a 2x2 picture, with alpha forced to 0xFF on each pixel.
    EXPECT_TRUE(CopySurfaceToClipboard(d, *s, Rect{2, 1, 10, 10}));
    const std::vector<ClipboardPicture> clip = d.clipboard();
    ASSERT_EQ(clip.size(), 1u);
    EXPECT_EQ(clip[0].width, 2);
    EXPECT_EQ(clip[0].height, 2);
    EXPECT_EQ(clip[0].pixels,
              (std::vector<uint32_t>{0xFF000012, 0xFF000013, 0xFF000022, 0xFF000023}));
    // The copy takes its own lock and must release it before returning.
    EXPECT_FALSE(s->locked());

    // Nothing to copy, or a surface that cannot be locked: the clipboard is left alone.
    EXPECT_FALSE(CopySurfaceToClipboard(d, *s, Rect{5, 0, 9, 3}));
    // A lost surface cannot be locked, so this copy fails too. The earlier picture stays the only
    // one on the clipboard.
    s->set_lost(true);
    EXPECT_FALSE(CopySurfaceToClipboard(d, *s, Rect{0, 0, 4, 3}));
    EXPECT_EQ(d.clipboard().size(), 1u);

    // A caller's lock is read through and kept.
    s->set_lost(false);
    // The caller's lock is already held; the copy reads through it and must not release it.
    SurfaceLock held(*s);
    EXPECT_TRUE(CopySurfaceToClipboard(d, *s, Rect{0, 0, 1, 1}));
    EXPECT_TRUE(s->locked());
}

// --- The process-wide desktop ----------------------------------------------

TEST(CurrentDesktop, DefaultsToScriptedAndCanBeReplaced) {
    // With no desktop set, CurrentDesktop gives a built-in ScriptedDesktop. Its empty queue makes
    // Message answer Ok.
    Desktop& built_in = CurrentDesktop();
    EXPECT_NE(dynamic_cast<ScriptedDesktop*>(&built_in), nullptr);
    EXPECT_EQ(built_in.Message("Error", "Unable to run"), MessageAnswer::Ok);

    ScriptedDesktop mine;
    // After the replacement, every CurrentDesktop call reaches mine until the desktop is reset.
    SetCurrentDesktop(&mine);
    EXPECT_EQ(&CurrentDesktop(), &mine);
    CurrentDesktop().Message("Error", "No DirectDraw Interface found.....", MessageKind::Error);
    ASSERT_EQ(mine.questions().size(), 1u);
    EXPECT_EQ(std::get<MessageBoxRequest>(mine.questions()[0].request).kind, MessageKind::Error);

    // Passing nullptr restores the built-in desktop, the very same object as before.
    SetCurrentDesktop(nullptr);
    EXPECT_EQ(&CurrentDesktop(), &built_in);
}

// --- Qt desktop (no dialog is ever shown here) -----------------------------

TEST(QtDesktopHelpers, NameFilters) {
    // Patterns are split on semicolons, empty pieces dropped and the rest joined by spaces. "*.*"
    // becomes "*", no patterns leaves "(*)", and an empty label leaves the bare patterns.
    const struct {
        FileFilter filter;
        const char* expected;
    } cases[] = {
        {{"Project", "*.vpr"}, "Project (*.vpr)"},
        {{"Pictures", "*.png;*.jpg;*.gif;*.bmp;*.jpeg;"},
         "Pictures (*.png *.jpg *.gif *.bmp *.jpeg)"},
        {{"All Files (*.*)", "*.*"}, "All Files (*)"},
        {{"", "*.skn"}, "*.skn"},
        {{"Nothing", ";;"}, "Nothing (*)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtNameFilter(c.filter).toStdString(), c.expected) << c.filter.label;
}

TEST(QtDesktopHelpers, ShellTargets) {
    // Strings with a scheme stay URLs. Plain paths become file URLs, and relative ones are
    // resolved against the current folder.
    EXPECT_EQ(ShellOpenUrl("http://example.com/vellum/member/a.vlm").toString().toStdString(),
              "http://example.com/vellum/member/a.vlm");
    EXPECT_EQ(ShellOpenUrl("mailto:someone@example.com").scheme().toStdString(), "mailto");
    const QUrl file = ShellOpenUrl("/tmp/made file.avi");
    EXPECT_TRUE(file.isLocalFile());
    EXPECT_EQ(file.toLocalFile().toStdString(), "/tmp/made file.avi");
    const QUrl relative = ShellOpenUrl("out.htm");
    EXPECT_TRUE(relative.isLocalFile());
    EXPECT_EQ(relative.toLocalFile(), QDir::current().absoluteFilePath("out.htm"));
    // One letter before a colon is no scheme.
    EXPECT_TRUE(ShellOpenUrl("c:notes.txt").isLocalFile());
}

// The same word given as UTF-8 bytes and as single-byte Latin-1 bytes must decode to one QString,
// so both encodings are accepted.
TEST(QtDesktopHelpers, ProgramTextAcceptsUtf8AndLatin1) {
    EXPECT_EQ(ProgramText("Gr\xC3\xBC\xC3\x9F"
                          "e"),
              QString::fromUtf8("Grüße"));
    EXPECT_EQ(ProgramText("Gr\xFC\xDF"
                          "e"),
              QString::fromUtf8("Grüße"));
}

TEST(QtDesktop, ConstructsAndActsWithoutAskingAnything) {
    // Widget calls need a QApplication; without one the test is skipped rather than failed.
    QApplication* app = EnsureTestApplication();
    if (!app)
        GTEST_SKIP() << "no widget application object";
    QtDesktop no_owner;
    EXPECT_EQ(no_owner.owner(), nullptr);

    QWidget window;
    QtDesktop desktop(&window);
    EXPECT_EQ(desktop.owner(), &window);

    // A menu without commands returns at once.
    Menu empty;
    empty.AddSeparator();
    EXPECT_EQ(desktop.ShowPopupMenu(empty), 0);

    // Ordinary shapes go on the owner window. Wait is set as the application's override cursor,
    // and Arrow removes the override and resets the window.
    desktop.SetCursor(CursorShape::SizeWE);
    EXPECT_EQ(window.cursor().shape(), Qt::SizeHorCursor);
    desktop.SetCursor(CursorShape::Wait);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    desktop.SetCursor(CursorShape::Arrow);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);

    // Pixels are 0xAARRGGBB values, and QImage::pixel reads them back unchanged.
    ClipboardPicture picture{2, 1, {0xFF112233, 0xFF445566}};
    ASSERT_TRUE(desktop.SetClipboardPicture(picture));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(2, 1));
    EXPECT_EQ(copied.pixel(1, 0), 0xFF445566u);

    // A 3x3 picture needs nine pixels but holds one, so it is refused.
    ClipboardPicture broken{3, 3, {0xFF000000}};
    EXPECT_FALSE(desktop.SetClipboardPicture(broken));
    EXPECT_FALSE(desktop.OpenExternally(""));
}

} // namespace
} // namespace vellum
