/*
 * Exercises JSONRPCRequest and JSONRPCResponse decoding and encoding from raw text, pinning which
 * ids, params and error shapes are accepted. Encoding writes members in name order with no
 * whitespace, drops absent or null optionals, and escapes a slash as \/, so the expected strings
 * are exact bytes.
 */
#include "MCPShared/JSONRPC.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(JSONRPCTest, IdsDecodeAsIntegerOrStringAndNothingElse) {
    auto number = JSONRPCRequest::decode(R"({"jsonrpc":"2.0","id":7,"method":"ping"})");
    auto text = JSONRPCRequest::decode(R"({"jsonrpc":"2.0","id":"7","method":"ping"})");
    ASSERT_TRUE(number);
    ASSERT_TRUE(text);
    EXPECT_EQ(number.value().id, JSONRPCID::number(7));
    EXPECT_EQ(text.value().id, JSONRPCID::string("7"));
    // An integer id and a string id with the same digits stay distinct.
    EXPECT_NE(number.value().id, text.value().id);
    for (const char* id : {"7.5", "true", "[7]", "{\"n\":7}"}) {
        SCOPED_TRACE(id);
        // The id is placed last so the text is otherwise valid, and only the id's kind can cause
        // the failure.
        EXPECT_FALSE(JSONRPCRequest::decode(std::string(R"({"jsonrpc":"2.0","method":"ping","id":)") + id + "}"));
    }
}

TEST(JSONRPCTest, RequestNeedsJsonrpcAndMethodAndFlatParams) {
    struct Case {
        const char* text;
        bool decodes;
    };
    // Params must be an object whose members are all non-null scalars; nested objects, arrays,
    // null members and an array in place of the object are all refused.
    for (auto c : {Case{R"({"jsonrpc":"2.0","method":"m"})", true},
                   Case{R"({"jsonrpc":"2.0","method":"m","id":null,"params":null})", true},
                   Case{R"({"method":"m","id":1})", false}, Case{R"({"jsonrpc":"2.0","id":1})", false},
                   Case{R"({"jsonrpc":"2.0","method":"m","params":{"a":{"b":1}}})", false},
                   Case{R"({"jsonrpc":"2.0","method":"m","params":{"a":[1]}})", false},
                   Case{R"({"jsonrpc":"2.0","method":"m","params":{"a":null}})", false},
                   Case{R"({"jsonrpc":"2.0","method":"m","params":[1]})", false}}) {
        SCOPED_TRACE(c.text);
        auto decoded = JSONRPCRequest::decode(c.text);
        EXPECT_EQ(decoded.ok(), c.decodes);
        // A null id or null params decode the same as absent ones; the first two cases show both
        // forms.
        if (decoded) {
            EXPECT_FALSE(decoded.value().id);
            EXPECT_FALSE(decoded.value().params);
        }
    }
}

TEST(JSONRPCTest, RequestParamsKeepTheirScalarKinds) {
    auto decoded =
        JSONRPCRequest::decode(R"({"jsonrpc":"2.0","id":1,"method":"m","params":{"b":true,"d":1.5,"i":3,"s":"x\/y"}})");
    ASSERT_TRUE(decoded);
    // 3 is kept as an integer and 1.5 as a double, and the escaped slash is unescaped on reading,
    // then escaped again on writing.
    AnalyticsParams expected{{"b", true}, {"d", 1.5}, {"i", std::int64_t{3}}, {"s", std::string("x/y")}};
    EXPECT_EQ(decoded.value().params, expected);
    EXPECT_EQ(decoded.value().encode().value(),
              R"({"id":1,"jsonrpc":"2.0","method":"m","params":{"b":true,"d":1.5,"i":3,"s":"x\/y"}})");
}

TEST(JSONRPCTest, ResponseWithNeitherResultNorErrorKeepsOnlyJsonrpcAndId) {
    auto withId = JSONRPCResponse::decode(R"({"jsonrpc":"2.0","id":"a"})");
    ASSERT_TRUE(withId);
    EXPECT_EQ(withId.value().encode().value(), R"({"id":"a","jsonrpc":"2.0"})");
    // A null result is treated as absent, and with no id as well, only jsonrpc is written.
    auto withoutId = JSONRPCResponse::decode(R"({"jsonrpc":"2.0","result":null})");
    ASSERT_TRUE(withoutId);
    EXPECT_EQ(withoutId.value().encode().value(), R"({"jsonrpc":"2.0"})");
    // Without jsonrpc a response fails to decode even when it has an id and a result.
    EXPECT_FALSE(JSONRPCResponse::decode(R"({"id":1,"result":"x"})"));
}

TEST(JSONRPCTest, ErrorDataMustBeAStringWhenPresent) {
    auto withText =
        JSONRPCResponse::decode(R"({"jsonrpc":"2.0","id":1,"error":{"code":-32013,"message":"m","data":"d"}})");
    ASSERT_TRUE(withText);
    EXPECT_EQ(withText.value().error, (JSONRPCError{-32013, "m", "d"}));
    EXPECT_FALSE(
        JSONRPCResponse::decode(R"({"jsonrpc":"2.0","id":1,"error":{"code":-1,"message":"m","data":{"k":1}}})"));
    // The code is required and must be an integer, so 1.5 is refused.
    EXPECT_FALSE(JSONRPCResponse::decode(R"({"jsonrpc":"2.0","id":1,"error":{"message":"m"}})"));
    EXPECT_FALSE(JSONRPCResponse::decode(R"({"jsonrpc":"2.0","id":1,"error":{"code":1.5,"message":"m"}})"));
}

TEST(JSONRPCTest, ResponseRoundTripsThroughItsText) {
    JSONRPCResponse response{"2.0", JSONRPCID::number(-9), "ok",
                             JSONRPCError{-32601, "method not found: x", std::nullopt}};
    auto text = response.encode();
    ASSERT_TRUE(text);
    // The absent error data is left out, and members, including those inside error, come out in
    // name order.
    EXPECT_EQ(text.value(),
              R"({"error":{"code":-32601,"message":"method not found: x"},"id":-9,"jsonrpc":"2.0","result":"ok"})");
    EXPECT_EQ(JSONRPCResponse::decode(text.value()).value(), response);
}

}  // namespace
}  // namespace ostrel
