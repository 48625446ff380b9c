// The content security policy every served page carries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vcc::shell {

// Scheme, host and port of an absolute http(s) URL, without path, query or
// credentials: "http://127.0.0.1:8787/api/v1" -> "http://127.0.0.1:8787".
// nullopt when the URL is not an absolute http(s) address.
std::optional<std::string> urlOrigin(std::string_view url);

// The fixed policy followed by the API's origin, which the page may connect to.
std::string contentSecurityPolicy(std::string_view apiOrigin);

}  // namespace vcc::shell
