#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace merkbox::exchange {

// The web address an entry's name stands for, as a browser's importer takes it: "gmx.de" and
// "www.bank.de/login" give "https://" and the host, "http://intranet:8080/x" its scheme, host
// and port. Nothing for a name that is neither a host nor an http(s) address ("Sparkasse",
// "anna@gmx.de", "Version 1.2").
std::optional<std::string> webAddressOf(std::string_view name);

}  // namespace merkbox::exchange
