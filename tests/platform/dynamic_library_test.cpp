/*
 * Tests DynamicLibrary against a helper library named by VELLUM_TEST_LIBRARY, which exports an add
 * function and a call counter. IsLoaded asks the loader directly, so the tests can tell when the
 * wrapper has truly unloaded the library rather than just forgotten its handle.
 */
#include "platform/dynamic_library.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace vellum {
namespace {

using AddFn = int (*)(int, int);
using CallsFn = int (*)();

const char* const kLibrary = VELLUM_TEST_LIBRARY;

bool IsLoaded(const char* path) {
    // RTLD_NOLOAD gives a handle only when the library is already mapped and never loads it. That
    // extra reference is dropped at once so the check itself keeps nothing loaded.
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST(DynamicLibrary, LoadsAndCallsAnExportedFunction) {
    DynamicLibrary library;
    ASSERT_TRUE(library.Open(kLibrary)) << library.Error();
    EXPECT_TRUE(library.IsOpen());
    EXPECT_EQ(library.Path(), kLibrary);
    auto add = library.Function<AddFn>("vellum_test_add");
    ASSERT_NE(add, nullptr) << library.Error();
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_TRUE(library.Error().empty());
}

TEST(DynamicLibrary, UnloadsWhenDestroyedOrClosed) {
    // Assumes no other test holds the library; otherwise the unload checks below prove nothing.
    ASSERT_FALSE(IsLoaded(kLibrary));
    {
        DynamicLibrary library;
        ASSERT_TRUE(library.Open(kLibrary));
        library.Function<AddFn>("vellum_test_add")(1, 1);
        EXPECT_EQ(library.Function<CallsFn>("vellum_test_calls")(), 1);
        EXPECT_TRUE(IsLoaded(kLibrary));
    }
    EXPECT_FALSE(IsLoaded(kLibrary));

    DynamicLibrary library;
    ASSERT_TRUE(library.Open(kLibrary));
    // The counter reads 0 after reloading, which shows the library's state was discarded by the
    // unload.
    EXPECT_EQ(library.Function<CallsFn>("vellum_test_calls")(), 0); // fresh state
    library.Close();
    EXPECT_FALSE(library.IsOpen());
    EXPECT_FALSE(IsLoaded(kLibrary));
    // After Close, look-ups fail and leave an error message instead of touching a freed handle.
    EXPECT_EQ(library.Symbol("vellum_test_add"), nullptr);
    EXPECT_FALSE(library.Error().empty());
}

TEST(DynamicLibrary, MovingHandsTheLibraryOver) {
    DynamicLibrary first;
    ASSERT_TRUE(first.Open(kLibrary));
    DynamicLibrary second(std::move(first));
    // The moved-from object is left closed, so only second unloads the library.
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_EQ(second.Function<AddFn>("vellum_test_add")(4, 5), 9);

    DynamicLibrary third;
    third = std::move(second);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(third.Function<AddFn>("vellum_test_add")(1, 2), 3);
    // Assigning an empty library releases the one held.
    third = DynamicLibrary();
    EXPECT_FALSE(IsLoaded(kLibrary));
}

TEST(DynamicLibrary, FailuresExplainThemselves) {
    testing_support::ScratchFolder scratch;
    testing_support::WriteText(scratch / "not_a_library.so", "plain text, no ELF header");

    DynamicLibrary library;
    EXPECT_FALSE(library.Open(scratch / "missing.so"));
    // The error message names the file that could not be opened.
    EXPECT_NE(library.Error().find("missing.so"), std::string::npos) << library.Error();
    EXPECT_FALSE(library.IsOpen());

    EXPECT_FALSE(library.Open(scratch / "not_a_library.so"));
    EXPECT_FALSE(library.Error().empty());
    EXPECT_FALSE(library.Open(""));
    EXPECT_FALSE(library.Error().empty());

    ASSERT_TRUE(library.Open(kLibrary));
    EXPECT_TRUE(library.Error().empty());
    EXPECT_EQ(library.Symbol("no_such_entry_point"), nullptr);
    EXPECT_NE(library.Error().find("no_such_entry_point"), std::string::npos) << library.Error();
    EXPECT_EQ(library.Symbol(""), nullptr);
    // The library stays usable after a failed look-up.
    EXPECT_NE(library.Symbol("vellum_test_add"), nullptr);
}

} // namespace
} // namespace vellum
