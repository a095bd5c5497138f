/*
 * Checks the analytics wire helpers: the signature against a published HMAC-SHA256 vector,
 * compression by a round trip and by damaged input, and identifiers by format and by repeated
 * draws.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "engine/analytics/Wire.h"

using namespace Engine::Analytics;

TEST(Wire, SignatureIsBase64OfHmacSha256) {
    // RFC 4231, test case 2.
    EXPECT_EQ(SignBase64("Jefe", "what do ya want for nothing?"),
              "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
    EXPECT_NE(SignBase64("Jefe", "what do ya want for nothing!"),
              SignBase64("Jefe", "what do ya want for nothing?"));
}

TEST(Wire, GzipIsAGzipStreamThatRoundTrips) {
    // The long run makes the output certain to shrink, and the embedded NUL catches code that
    // treats the data as a C string.
    const std::string text =
        std::string(5000, 'a') + "[{\"category\":\"user\"}]" + std::string(1, '\0') + "end";
    const std::string z = Gzip(text);
    // A gzip stream has a 10-byte header and an 8-byte trailer, so 18 is the floor; stopping here
    // also keeps the reads of z[0] and z[1] in range.
    ASSERT_GE(z.size(), 18u);
    EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(z[1]), 0x8b);
    EXPECT_LT(z.size(), text.size());
    EXPECT_EQ(Gunzip(z), text);
    EXPECT_EQ(Gunzip(Gzip("")), "");
    EXPECT_THROW(Gunzip("not gzip"), std::runtime_error);
    // Half a stream still has a valid header, so this must fail on the missing end instead of
    // returning partial text.
    EXPECT_THROW(Gunzip(z.substr(0, z.size() / 2)), std::runtime_error);
}

TEST(Wire, UuidsAreLowerCaseVersion4AndDiffer) {
    const std::regex v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string u = NewUuid();
        EXPECT_TRUE(std::regex_match(u, v4)) << u;
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 100u);
}
