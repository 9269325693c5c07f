// The library as a client that loads it by name sees it: eight functions under their bare names,
// and unloading it while its writer runs writes every queued line and ends nothing abnormally.
#include <dlfcn.h>

#include "logtestsupport.h"

namespace {

using namespace logtest;

TEST(LogUnload, UnloadingWithQueuedLinesWritesThemAll) {
    TempFolder dir;
    RunIsolated([&] {
        void* library = dlopen(ZOLOG_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        for (const char* name :
             {"LogInit", "LogExit", "SetLogFilePathA", "GetLogFilePathA", "SetLogAttribute",
              "AppendLogA", "StringFormatA", "RemoveFileByTime"}) {
            EXPECT_NE(dlsym(library, name), nullptr) << name << " is not exported by that name";
        }
        using SetPath = int (*)(const char*);
        using Append = void (*)(int, const char*, const char*, int, const char*, ...);
        auto setPath = reinterpret_cast<SetPath>(dlsym(library, "SetLogFilePathA"));
        auto append = reinterpret_cast<Append>(dlsym(library, "AppendLogA"));
        ASSERT_TRUE(setPath != nullptr && append != nullptr);
        ASSERT_EQ(setPath((dir / "x.log").c_str()), 0);
        for (int n = 0; n < 30000; ++n) {
            append(32, "t", "f", 1, "n%d", n);
        }
        ASSERT_EQ(dlclose(library), 0);
        EXPECT_EQ(dlopen(ZOLOG_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the library stayed loaded";

        std::string tail;
        const auto lines = SplitLines(ReadFile(dir / "x.log"), &tail);
        ASSERT_EQ(lines.size(), 30000u);
        EXPECT_EQ(lines.back().substr(lines.back().rfind(' ')), " n29999");
        EXPECT_EQ(tail, "");
    });
}

}  // namespace
