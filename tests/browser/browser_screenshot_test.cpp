// Pictures of the browser pane as a person sees it, painted with the shipped
// skin, help texts and start page: a help topic with its lists, and the
// start page. They are written to tests/screenshots/ in the build (or to
// $VELLUM_SCREENSHOT_DIR) for a look; the test checks what can be checked
// by pixels.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "../platform/qt_test_application.h"
#include "browser/info_browser.h"
#include "media/picture_loader.h"
#include "media/still_output.h"
#include "platform/canvas.h"
#include "platform/paths.h"
#include "platform/surface.h"
#include "prefs/preferences.h"
#include "ui/skin_pictures.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// The skin pictures of the shipped data, registered by id; the engine
// pointer is only a key the access never follows.
std::map<int, std::unique_ptr<Surface>>& Pictures() {
    static std::map<int, std::unique_ptr<Surface>> pictures;
    return pictures;
}

MediaEngine* FakeEngine() {
    return reinterpret_cast<MediaEngine*>(&Pictures());
}

class BrowserScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        SetProgramFolderForTesting(std::string(VELLUM_DATA) + "/pictures");
        Preferences().set_language(9);
        Preferences().LoadDefaults();
        Preferences().ReadSkin(std::string(VELLUM_DATA) + "/9/default.skn");
        SkinPictureAccess access;
        access.find = [](MediaEngine*, int id) -> Surface* {
            auto it = Pictures().find(id);
            return it == Pictures().end() ? nullptr : it->second.get();
        };
        access.load = [](MediaEngine*, int id, const std::string& path) {
            auto picture = LoadPictureFile(path);
            if (!picture)
                return false;
            Pictures()[id] = std::move(picture);
            return true;
        };
        SetSkinPictureAccess(access);
        browser_.set_engine(FakeEngine());
        browser_.set_page_folders({"", std::string(VELLUM_DATA) + "/"});
        browser_.Layout({0, 0, 440, 520});
        surface_ = Surface::Create(440, 520);
        ASSERT_TRUE(surface_);
    }
    void TearDown() override {
        SetSkinPictureAccess({});
        Pictures().clear();
        SetProgramFolderForTesting("");
        Preferences().LoadDefaults();
    }

    void Shoot(const std::string& name) {
        {
            Canvas canvas(*surface_);
            canvas.FillRect({0, 0, 440, 520}, 0xFF00FF);
            ASSERT_EQ(browser_.Paint(&canvas, {}), 1);
        }
        const char* env = std::getenv("VELLUM_SCREENSHOT_DIR");
        const fs::path dir = env && *env
                                 ? fs::path(env)
                                 : fs::path(VELLUM_PROGRAM).parent_path() / "tests" / "screenshots";
        fs::create_directories(dir);
        std::string error;
        EXPECT_TRUE(SavePicture(*surface_, (dir / name).string(), &error)) << error;
    }
    // How many pixels of a rectangle have this colour.
    int Count(const Rect& r, ColorRef color) {
        SurfaceLock lock(*surface_);
        int n = 0;
        const uint32_t want = 0xFF000000u | (ColorRefRed(color) << 16) |
                              (ColorRefGreen(color) << 8) | ColorRefBlue(color);
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, 520); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, 440); ++x)
                n += lock.row(y)[x] == want;
        return n;
    }

    InfoBrowser browser_;
    std::unique_ptr<Surface> surface_;
};

TEST_F(BrowserScreenshot, TheTextFaceResolvesToItsMetricTwin) {
    const QFontInfo info(QFont(QString::fromStdString(browser_.text_font().face)));
    EXPECT_EQ(info.family().toStdString(), "Liberation Serif");
}

TEST_F(BrowserScreenshot, HelpTopicWithItsLists) {
    ASSERT_TRUE(browser_.SetTopicLists(353, {350, 383, 330}, {1, 360}));
    browser_.ShowTopic(353);
    browser_.ShowTopic(353 - 3); // a second entry, so Back shows
    browser_.Back();
    browser_.ShowTopic(1);
    browser_.ShowTopic(353);
    Shoot("browser-topic.png");
    // The pane is painted all over, the title bar in its own colour.
    EXPECT_EQ(Count({0, 0, 440, 520}, 0xFF00FF), 0);
    const ColorRef bar = Preferences().BackgroundFor(kBrowserTitleSkin);
    EXPECT_GT(Count(browser_.title_rect(), bar), browser_.title_rect().width() * 4);
    // The listed topics are in the link colour.
    const ColorRef links = Preferences().ForegroundFor(599);
    const PaneLine& listed = browser_.lines().back();
    EXPECT_GT(Count(browser_.ScreenRect(listed.rect), links), 10);
}

TEST_F(BrowserScreenshot, StartPage) {
    browser_.ShowTopic(kStartPageTopic);
    Shoot("browser-start.png");
    EXPECT_EQ(Count({0, 0, 440, 520}, 0xFF00FF), 0);
    // Links in their colour, the text around them in the text colour.
    const ColorRef links = Preferences().ForegroundFor(599);
    const ColorRef text = Preferences().ForegroundFor(kSkinHelpBackground);
    int link_pixels = 0;
    int text_pixels = 0;
    for (const PageWord& w : browser_.words()) {
        const Rect r = browser_.ScreenRect({w.left, w.top, w.right, w.bottom});
        if (w.clickable())
            link_pixels += Count(r, links);
        else if (w.kind == WordKind::Plain)
            text_pixels += Count(r, text);
    }
    EXPECT_GT(link_pixels, 200);
    EXPECT_GT(text_pixels, 200);
}

TEST_F(BrowserScreenshot, LongPageScrolledHalfway) {
    // The help texts of every topic shipped, one page: long enough to scroll.
    std::string page = "<vlh>";
    for (const auto& entry : fs::directory_iterator(std::string(VELLUM_DATA) + "/9")) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 12 || name[0] != 'h')
            continue;
        page += " <H=#" + std::to_string(std::stoi(name.substr(1, 7))) + "=" +
                std::to_string(std::stoi(name.substr(1, 7))) + "> ";
        std::ifstream in(entry.path());
        std::string word;
        while (in >> word)
            page += word + " ";
        page += "<br> <br>";
    }
    const fs::path dir = fs::temp_directory_path() / ("vellum-shot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "all.vlh") << page;
    browser_.set_page_folders({dir.string() + "/", std::string(VELLUM_DATA) + "/"});
    browser_.ShowPage("all.vlh");
    ASSERT_GT(browser_.MaxScroll(), 0);
    browser_.ScrollTo(browser_.MaxScroll() / 2);
    Shoot("browser-scrolled.png");
    EXPECT_EQ(Count({0, 0, 440, 520}, 0xFF00FF), 0);
    // Nothing is drawn over the title bar by the scrolled words.
    const ColorRef bar = Preferences().BackgroundFor(kBrowserTitleSkin);
    const Rect title = browser_.title_rect();
    EXPECT_GT(Count({title.left, title.top, title.left + 4, title.bottom}, bar),
              4 * (title.height() - 2));
    fs::remove_all(dir);
}

} // namespace
} // namespace vellum
