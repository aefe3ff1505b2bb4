// Reads the module's VST3 factory directly, as a host's scanner does, and checks the identity it
// reports: vendor fields, both classes, their identifiers and version strings.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace
{

using Steinberg::IPluginFactory;
using Steinberg::IPluginFactory2;
using Steinberg::PClassInfo;
using Steinberg::PClassInfo2;
using Steinberg::PFactoryInfo;

// Builds the binary's path inside the bundle from the TESSUN_VST3_BUNDLE macro, for example
// "Contents/x86_64-linux/Talvoren Tessun.so" on Linux; no other architecture folder is tried.
juce::File moduleBinary()
{
   #if JUCE_WINDOWS
    return juce::File (TESSUN_VST3_BUNDLE).getChildFile ("Contents/x86_64-win/Talvoren Tessun.vst3");
   #else
    return juce::File (TESSUN_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Talvoren Tessun.so");
   #endif
}

/** The module as a host loads it: its entry called once it is loaded, its exit before it goes.
    On Windows those are InitDll and ExitDll, elsewhere ModuleEntry and ModuleExit. */
class LoadedModule
{
public:
    explicit LoadedModule (const juce::File& binary)
    {
       #if JUCE_WINDOWS
        // A failed load leaves handle null, so isLoaded() reports it and the destructor does
        // nothing.
        handle = ::LoadLibraryW (binary.getFullPathName().toWideCharPointer());
        if (handle == nullptr)
            error = "LoadLibraryW failed with error " + juce::String ((int) ::GetLastError());
       #else
        // RTLD_NOW resolves every symbol at load, so an unresolved symbol fails here with
        // dlerror's text rather than later inside a call; RTLD_LOCAL keeps the module's symbols
        // out of the global namespace.
        handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            error = dlerror();
       #endif
    }

    // The exit function runs before the library is unloaded, because its code lives in the
    // library.
    ~LoadedModule()
    {
        if (handle == nullptr)
            return;

        using ExitFn = bool (*)();
        if (auto moduleExit = function<ExitFn> (exitName))
            moduleExit();
       #if JUCE_WINDOWS
        ::FreeLibrary (handle);
       #else
        dlclose (handle);
       #endif
    }

    // Copying is forbidden because each copy's destructor would call the exit function and unload
    // the same handle.
    LoadedModule (const LoadedModule&) = delete;
    LoadedModule& operator= (const LoadedModule&) = delete;

    bool isLoaded() const { return handle != nullptr; }
    const juce::String& loadError() const { return error; }

    // Returns null when the module does not export the name, so every caller checks before
    // calling.
    template <typename Fn>
    Fn function (const char* name) const
    {
       #if JUCE_WINDOWS
        return reinterpret_cast<Fn> (reinterpret_cast<void*> (::GetProcAddress (handle, name)));
       #else
        return reinterpret_cast<Fn> (dlsym (handle, name));
       #endif
    }

    /** Calls the module's entry; false when it has none or it failed. */
    bool enter() const
    {
       #if JUCE_WINDOWS
        auto initDll = function<bool (*)()> ("InitDll");
        return initDll != nullptr && initDll();
       #else
        auto moduleEntry = function<bool (*) (void*)> ("ModuleEntry");
        // ModuleEntry receives the module's own handle.
        return moduleEntry != nullptr && moduleEntry (handle);
       #endif
    }

private:
   #if JUCE_WINDOWS
    HMODULE handle = nullptr;
    static constexpr const char* exitName = "ExitDll";
   #else
    void* handle = nullptr;
    static constexpr const char* exitName = "ModuleExit";
   #endif
    juce::String error;
};

// The VST2-compatible identifier: "VS", 'T' (component) or 'E' (controller), the plug-in code and
// the first nine letters of the lower-cased name. Windows stores it in GUID byte order; VST3 uses
// plain byte order elsewhere.
std::array<char, 16> expectedClassId (char kind)
{
    // Sixteen bytes with no terminator, compared byte for byte against PClassInfo2::cid.
    std::array<char, 16> id { 'V', 'S', kind, 'T', 'v', 'T', 's', 't', 'a', 'l', 'v', 'o', 'r', 'e', 'n', ' ' };
   #if JUCE_WINDOWS
    // Swapping 0 with 3 and 1 with 2 reverses the first four bytes, so for kind 'E' the leading V
    // S E T becomes T E S V; the next two swaps reverse the two 16-bit groups that follow.
    std::swap (id[0], id[3]);
    std::swap (id[1], id[2]);
    std::swap (id[4], id[5]);
    std::swap (id[6], id[7]);
   #endif
    return id;
}

class FactoryIdentity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failing ASSERT in SetUp skips the test body, but TearDown still runs, which is why
        // TearDown checks factory for null.
        module = std::make_unique<LoadedModule> (moduleBinary());
        ASSERT_TRUE (module->isLoaded()) << module->loadError();
        // The entry must succeed before GetPluginFactory is called, as a host calls it.
        ASSERT_TRUE (module->enter());

        auto getFactory = module->function<IPluginFactory* (*)()> ("GetPluginFactory");
        ASSERT_NE (getFactory, nullptr);
        factory = getFactory();
        ASSERT_NE (factory, nullptr);
    }

    void TearDown() override
    {
        // The factory is released before the module is unloaded, because release() runs code
        // inside the module.
        if (factory != nullptr)
            factory->release();

        module.reset();
    }

    std::unique_ptr<LoadedModule> module;
    IPluginFactory* factory = nullptr;
};

TEST_F (FactoryIdentity, FactoryNamesTheVendorAndItsAddresses)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);

    EXPECT_STREQ (info.vendor, "Talvoren");
    EXPECT_STREQ (info.url, TESSUN_SERVICE_URL);
    EXPECT_STREQ (info.email, TESSUN_SUPPORT_EMAIL);
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    // These sizes are fixed by the SDK's struct; pinning them checks that the expected url and
    // email fit, including their terminators.
    EXPECT_EQ (sizeof (info.url), 256u);
    EXPECT_EQ (sizeof (info.email), 128u);
}

TEST_F (FactoryIdentity, ExportsTheComponentAndTheControllerWithVst2CompatibleIds)
{
    // The loop below reads exactly two classes, so this count is asserted first.
    ASSERT_EQ (factory->countClasses(), 2);

    // FUnknownPtr queries the factory for IPluginFactory2 and is empty when the factory does not
    // implement it.
    Steinberg::FUnknownPtr<IPluginFactory2> factory2 (factory);
    ASSERT_TRUE (factory2);

    struct Expected { const char* category; char kind; };
    // The order follows the class index: index 0 must be the component and index 1 the controller.
    const Expected expected[] = { { "Audio Module Class", 'T' }, { "Component Controller Class", 'E' } };

    for (int i = 0; i < 2; ++i)
    {
        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);

        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_STREQ (info.name, "Talvoren Tessun");
        EXPECT_STREQ (info.vendor, "Talvoren");
        EXPECT_STREQ (info.version, "0.1.1");
        EXPECT_STREQ (info.sdkVersion, "VST 3.8.0");
        EXPECT_STREQ (info.subCategories, "Instrument|Synth");
        EXPECT_EQ (info.classFlags, 2u);
        EXPECT_EQ (info.cardinality, (Steinberg::int32) PClassInfo::kManyInstances);

        const auto id = expectedClassId (expected[i].kind);
        // Both ids are compared as hex text so that a mismatch prints readable digits instead of
        // raw bytes that may be unprintable.
        EXPECT_EQ (juce::String::toHexString (info.cid, 16, 0), juce::String::toHexString (id.data(), 16, 0))
            << expected[i].category;
    }
}

#if JUCE_WINDOWS
// What Windows shows of the module file itself (its properties in Explorer, a host's plug-in list).
TEST (ModuleVersionResource, NamesTheProductItsMakerAndItsVersion)
{
    const auto path = moduleBinary().getFullPathName();
    DWORD ignored = 0;
    const auto size = ::GetFileVersionInfoSizeW (path.toWideCharPointer(), &ignored);
    ASSERT_GT (size, 0u) << "the module has no version resource";

    juce::HeapBlock<char> info (size, true);
    ASSERT_TRUE (::GetFileVersionInfoW (path.toWideCharPointer(), 0, size, info.get()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE (::VerQueryValueW (info.get(), L"\\", reinterpret_cast<void**> (&fixed), &fixedSize));
    EXPECT_EQ (fixed->dwFileVersionMS, (DWORD) 0x00000001);   // 0.1
    EXPECT_EQ (fixed->dwFileVersionLS, (DWORD) 0x00010000);   // 1.0
    EXPECT_EQ (fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ (fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    const struct { const wchar_t* key; const char* value; } strings[] = {
        { L"CompanyName", "Talvoren" },
        { L"FileDescription", "Talvoren Tessun" },
        { L"ProductName", "Talvoren Tessun" },
        { L"FileVersion", "0.1.1" },
        { L"ProductVersion", "0.1.1" },
    };

    for (const auto& entry : strings)
    {
        SCOPED_TRACE (entry.value);
        // Only the string table block with this exact language and code page is read; a module
        // whose strings sit in another block fails the assertion below.
        const auto query = juce::String ("\\StringFileInfo\\040904b0\\") + juce::String (entry.key);
        wchar_t* text = nullptr;
        UINT length = 0;
        ASSERT_TRUE (::VerQueryValueW (info.get(), query.toWideCharPointer(), reinterpret_cast<void**> (&text), &length));
        EXPECT_EQ (juce::String (text), entry.value);
    }
}
#endif

} // namespace
