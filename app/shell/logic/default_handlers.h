// Tavrin as the handler of iCalendar files and webcal links: the registry
// values that make it so for the current user only (below HKEY_CURRENT_USER's
// "Software\Classes"), with the program path quoted in every command.
#pragma once

#include <string>
#include <vector>

namespace tavrin::options {

struct RegistryValue {
    std::string key;     // below HKEY_CURRENT_USER
    std::string name;    // "" = the key's default value
    std::string data;
};

// Empty when the path cannot be quoted safely (it holds a quote, a line break
// or is empty).
std::vector<RegistryValue> defaultHandlerValues(const std::string& programPath);

// What the page shows for a handler: its description, else "<No Default Handler>".
std::string handlerText(const std::string& description);

}  // namespace tavrin::options
