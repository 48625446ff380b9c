#include <gtest/gtest.h>

#include "shell/csp.h"

TEST(Csp, FixedPolicyWithTheApiOriginAppended) {
  EXPECT_EQ(vcc::shell::contentSecurityPolicy("http://127.0.0.1:8787"),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:; connect-src 'self' http://127.0.0.1:8787");
}

TEST(Csp, OriginOfTheApiBase) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:8787/api/v1", "http://127.0.0.1:8787"},
      {"https://api.example.com/api/v1", "https://api.example.com"},
      {"HTTPS://API.Example.com:443/x?y#z", "https://api.example.com:443"},
      {"https://user:secret@api.example.com/v1", "https://api.example.com"},
      {"http://[::1]:8787/api", "http://[::1]:8787"},
      {"https://api.example.com", "https://api.example.com"},
  };
  for (auto [url, origin] : cases) EXPECT_EQ(vcc::shell::urlOrigin(url), origin) << url;
}

TEST(Csp, AddressesWithoutAnHttpOriginAreRefused) {
  for (auto url : {"", "api.example.com/v1", "ftp://example.com", "https://", "https:///path", "http://:80/x",
                   "https://a.com; script-src *", "https://a.com 'unsafe-eval'", "javascript://x"}) {
    EXPECT_FALSE(vcc::shell::urlOrigin(url).has_value()) << url;
  }
}
