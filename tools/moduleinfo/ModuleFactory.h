#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a VST3 module's factory reports: about itself, and about each class it can create.
// Texts are UTF-8.
struct ModuleClass
{
    std::string cid; // 32 upper-case hex digits, as the VST3 SDK prints class IDs
    std::string category;
    std::string name;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
    std::vector<std::string> subCategories;
    uint32_t classFlags = 0;
    int32_t cardinality = 0;
};

struct ModuleFactory
{
    std::string vendor;
    std::string url;
    std::string email;
    int32_t flags = 0;
    std::vector<ModuleClass> classes;
};

// Loads a module file (the shared library inside a VST3 bundle) as a host does, reads its
// factory and unloads it. Returns nothing and fills `error` when that fails.
std::optional<ModuleFactory> readModuleFactory (const std::string& moduleFile, std::string& error);
