#pragma once

#include "ModuleFactory.h"

// The module's description in the VST3 moduleinfo.json format, which lets a host list the
// module's classes without loading it. `name` and `version` describe the module as a whole.
std::string moduleInfoJson (const std::string& name, const std::string& version, const ModuleFactory& factory);
