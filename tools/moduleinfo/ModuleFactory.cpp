/*
 * Opens a VST3 module's shared library as a host does, asks it for its plug-in factory, and copies
 * what the factory reports into UTF-8 structures. LoadedModule calls the entry function after
 * loading and the exit function before unloading, and ComPointer releases each interface obtained.
 * In readModuleFactory the module is created before the interfaces, so they are released before it
 * unloads. The result holds only copied strings and numbers.
 */
#include "ModuleFactory.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <algorithm>
#include <cstring>
#include <memory>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

using namespace Steinberg;

namespace
{
// A module opened as a host opens it: loaded, then its entry function called; the exit function
// called before it is unloaded.
class LoadedModule
{
public:
    // On any failure handle is left null: failure holds the system's message when loading fails,
    // and stays empty when the entry function returns false.
    explicit LoadedModule (std::string file)
    {
        // A name without a folder would be looked up on the library path.
        if (file.find_first_of (folderSeparators) == std::string::npos)
            file = "./" + file;

       #ifdef _WIN32
        // A length of -1 counts the terminating zero, so the first call sizes wide to hold it and
        // the second call fills it.
        std::wstring wide ((size_t) MultiByteToWideChar (CP_UTF8, 0, file.c_str(), -1, nullptr, 0), L'\0');
        MultiByteToWideChar (CP_UTF8, 0, file.c_str(), -1, wide.data(), (int) wide.size());
        handle = LoadLibraryW (wide.c_str());
        if (handle == nullptr)
        {
            failure = "Windows error " + std::to_string (GetLastError());
            return;
        }
        // A module without InitDll is kept, and one whose InitDll returns false is unloaded at
        // once.
        if (auto* initDll = find<bool (*)()> ("InitDll"); initDll != nullptr && ! initDll())
            unload();
       #else
        // RTLD_NOW resolves every symbol at load time, so a missing one fails the load here rather
        // than at a later call.
        handle = dlopen (file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            failure = dlerror();
            return;
        }
        if (auto* moduleEntry = find<bool (*) (void*)> ("ModuleEntry"); moduleEntry != nullptr && ! moduleEntry (handle))
            unload();
       #endif
    }

    // A module still loaded is one whose entry function succeeded: it gets its exit call.
    ~LoadedModule()
    {
        if (handle != nullptr)
            if (auto* exitModule = find<bool (*)()> (exitFunction))
                exitModule();
        unload();
    }

    LoadedModule (const LoadedModule&) = delete;
    LoadedModule& operator= (const LoadedModule&) = delete;

    bool isLoaded() const { return handle != nullptr; }

    // Why the module could not be loaded, when it could not.
    std::string failure;

    template <typename FunctionPointer>
    FunctionPointer find (const char* name) const
    {
       #ifdef _WIN32
        // Through void (*)(), the type GCC lets any function pointer be cast from.
        return reinterpret_cast<FunctionPointer> (reinterpret_cast<void (*)()> (GetProcAddress (handle, name)));
       #else
        return reinterpret_cast<FunctionPointer> (dlsym (handle, name));
       #endif
    }

private:
    // Does nothing once handle is null, so the destructor can call it after a failed entry call.
    void unload()
    {
        if (handle == nullptr)
            return;
       #ifdef _WIN32
        FreeLibrary (handle);
       #else
        dlclose (handle);
       #endif
        handle = nullptr;
    }

   #ifdef _WIN32
    HMODULE handle = nullptr;
    static constexpr const char* exitFunction = "ExitDll";
    static constexpr const char* folderSeparators = "/\\";
   #else
    void* handle = nullptr;
    static constexpr const char* exitFunction = "ModuleExit";
    static constexpr const char* folderSeparators = "/";
   #endif
};

// Gives up the reference the pointer holds instead of deleting the object.
struct Releaser
{
    void operator() (FUnknown* object) const { object->release(); }
};

template <typename Interface>
using ComPointer = std::unique_ptr<Interface, Releaser>;

// On success the returned pointer owns the reference that queryInterface added; on any other
// result it is null.
template <typename Interface>
ComPointer<Interface> queryInterface (FUnknown& object, const TUID iid)
{
    void* result = nullptr;
    if (object.queryInterface (iid, &result) != kResultOk)
        return nullptr;
    return ComPointer<Interface> (static_cast<Interface*> (result));
}

// strnlen stops at the array's end, so a name that fills the whole array without a terminating
// zero is still bounded.
template <size_t size>
std::string text (const char8 (&characters)[size])
{
    return { characters, strnlen (characters, size) };
}

template <size_t size>
std::string text (const char16 (&characters)[size])
{
    std::string utf8;
    for (size_t i = 0; i < size && characters[i] != 0; ++i)
    {
        auto code = (uint32_t) characters[i];
        // A high surrogate followed by a low one forms one code point: 0xD801 then 0xDC37 gives
        // 0x10000 + (1 << 10) + 0x37 = 0x10437, and i skips the second half.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < size && characters[i + 1] >= 0xDC00 && characters[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + ((uint32_t) characters[++i] - 0xDC00);

        if (code < 0x80)
            utf8 += (char) code;
        else if (code < 0x800)
            utf8 += { (char) (0xC0 | (code >> 6)), (char) (0x80 | (code & 0x3F)) };
        else if (code < 0x10000)
            utf8 += { (char) (0xE0 | (code >> 12)), (char) (0x80 | ((code >> 6) & 0x3F)), (char) (0x80 | (code & 0x3F)) };
        else
            utf8 += { (char) (0xF0 | (code >> 18)), (char) (0x80 | ((code >> 12) & 0x3F)),
                      (char) (0x80 | ((code >> 6) & 0x3F)), (char) (0x80 | (code & 0x3F)) };
    }
    return utf8;
}

// On Windows a TUID holds a GUID's fields in their in-memory order, and the SDK prints it field by
// field; elsewhere it prints the bytes in order. Either way one class has one text on every system.
std::string cidText (const TUID cid)
{
   #if COM_COMPATIBLE
    // The first four bytes print in reverse, the next two pairs swapped, and the last eight in
    // order.
    constexpr size_t order[] { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
   #else
    constexpr size_t order[] { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
   #endif
    constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    for (auto index : order)
    {
        // Made unsigned so that a byte above 0x7F shifts to a digit index below 16 rather than a
        // negative one.
        const auto byte = (uint8_t) cid[index];
        result += digits[byte >> 4];
        result += digits[byte & 0x0F];
    }
    return result;
}

std::vector<std::string> split (const std::string& list)
{
    std::vector<std::string> items;
    for (size_t start = 0; start < list.size();)
    {
        // "Fx|Delay" gives Fx and Delay, "a||b" keeps an empty middle item, and an empty list
        // gives no items.
        const auto end = std::min (list.find ('|', start), list.size());
        items.push_back (list.substr (start, end - start));
        start = end + 1;
    }
    return items;
}

// Serves PClassInfoW and PClassInfo2 alike, since their fields share names; text picks the UTF-16
// or the 8-bit overload by each field's type.
template <typename Info>
ModuleClass describe (const Info& info)
{
    return { cidText (info.cid), text (info.category), text (info.name), text (info.vendor), text (info.version),
             text (info.sdkVersion), split (text (info.subCategories)), info.classFlags, info.cardinality };
}
} // namespace

std::optional<ModuleFactory> readModuleFactory (const std::string& moduleFile, std::string& error)
{
    LoadedModule module (moduleFile);
    if (! module.isLoaded())
    {
        // An empty failure means loading worked but the entry function returned false.
        error = moduleFile + " cannot be loaded as a VST3 module: " + (module.failure.empty() ? "its entry function failed" : module.failure);
        return {};
    }

    auto* getPluginFactory = module.find<IPluginFactory* (PLUGIN_API*)()> ("GetPluginFactory");
    // A missing export and a factory function that returns null both end up here as null.
    const ComPointer<IPluginFactory> factory (getPluginFactory != nullptr ? getPluginFactory() : nullptr);
    if (factory == nullptr)
    {
        error = moduleFile + " has no plug-in factory";
        return {};
    }

    // Class details beyond a name and a category need IPluginFactory2; texts in UTF-16, IPluginFactory3.
    const auto factory2 = queryInterface<IPluginFactory2> (*factory, IPluginFactory2_iid);
    const auto factory3 = queryInterface<IPluginFactory3> (*factory, IPluginFactory3_iid);
    if (factory2 == nullptr)
    {
        error = moduleFile + "'s factory does not describe its classes (no IPluginFactory2)";
        return {};
    }

    PFactoryInfo info {};
    if (factory->getFactoryInfo (&info) != kResultOk)
    {
        error = moduleFile + "'s factory does not describe itself";
        return {};
    }

    ModuleFactory result { text (info.vendor), text (info.url), text (info.email), info.flags, {} };
    for (int32 index = 0; index < factory->countClasses(); ++index)
    {
        PClassInfoW unicode {};
        PClassInfo2 ascii {};
        // IPluginFactory3's UTF-16 texts are preferred; without it, or if it fails for this class,
        // the 8-bit IPluginFactory2 description is used.
        if (factory3 != nullptr && factory3->getClassInfoUnicode (index, &unicode) == kResultOk)
            result.classes.push_back (describe (unicode));
        else if (factory2->getClassInfo2 (index, &ascii) == kResultOk)
            result.classes.push_back (describe (ascii));
        else
        {
            // One undescribed class fails the whole read, and no partial list is returned.
            error = moduleFile + "'s factory does not describe its class " + std::to_string (index);
            return {};
        }
    }
    return result;
}
