/*
 * Pins the contract of the message and analytics event types: default field values, the text forms
 * of classes and enumerators, and the numbers behind the enumerations. The tests are independent
 * and need no runtime or scene; they build values directly and compare public fields. Expected
 * numbers are written as literals, so renumbering an enumerator fails here even if the code that
 * uses it stays consistent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/AnalyticsEvents.h"
#include "game/core/Message.h"
#include "tests/game/core/TestMessages.h"

namespace {
// An enumeration without a named text form: CustomEvent stores One as its number, "1", where
// AdTypes and AdResults values are stored by name.
enum class Unnamed { Zero, One };
}

TEST(Message, DefaultsAndClassNameText) {
    TestSaveLoaded m;
    EXPECT_EQ(m.logMessage, "");
    EXPECT_EQ(m.analyticsEvent, nullptr);
    EXPECT_EQ(m.category, Message::Categories::Default);
    EXPECT_FALSE(m.isFrequent);
    EXPECT_EQ(m.ToString(), "TestSaveLoaded");
    // Binding to a const reference keeps the temporary alive until the test ends; the text must
    // come from the dynamic type, not from Message.
    const Message& asBase = TestLevelLoaded("x");
    EXPECT_EQ(asBase.ToString(), "TestLevelLoaded");
}

TEST(Message, CategoriesAreSingleBitsThatCombine) {
    using C = Message::Categories;
    EXPECT_EQ(static_cast<int>(C::Default), 1);
    EXPECT_EQ(static_cast<int>(C::Analytics), 2);
    EXPECT_EQ(static_cast<int>(C::Ads), 4);
    EXPECT_EQ(static_cast<int>(C::Level), 8);
    // 8 | 4 gives 12, which shares bit 8 with Level and nothing with Default's 1. A zero mask
    // overlaps nothing.
    C mask = C::Level | C::Ads;
    EXPECT_TRUE(Overlaps(mask, C::Level));
    EXPECT_FALSE(Overlaps(mask, C::Default));
    EXPECT_FALSE(Overlaps(static_cast<C>(0), C::Level));
    EXPECT_EQ(TextOf(C::Analytics), "Analytics");
}

TEST(AnalyticsEvents, ProgressEventScoreIsOptional) {
    ProgressEvent started(ProgressStatus::Start, "Alpha");
    EXPECT_FALSE(started.score.has_value());
    ProgressEvent done(ProgressStatus::Complete, "Alpha", 120);
    EXPECT_EQ(done.score, 120);
    EXPECT_EQ(done.levelName, "Alpha");
    EXPECT_EQ(done.progressStatus, ProgressStatus::Complete);
}

TEST(AnalyticsEvents, CustomEventStoresTextFormsInOrder) {
    std::string source = "shop";
    EXPECT_EQ(CustomEvent("a").parameters, (std::vector<std::string>{"a"}));
    EXPECT_EQ(CustomEvent(source, 42).parameters, (std::vector<std::string>{"shop", "42"}));
    EXPECT_EQ(CustomEvent(-7, 1.5, AdTypes::RewardedVideo).parameters,
              (std::vector<std::string>{"-7", "1.5", "RewardedVideo"}));
    // The float must print as 0.1 and not as its widened double value, and a bool is capitalised.
    EXPECT_EQ(CustomEvent(AdResults::Timeout, 0.1f, true, Unnamed::One).parameters,
              (std::vector<std::string>{"Timeout", "0.1", "True", "1"}));
}

TEST(AnalyticsEvents, EnumerationValuesAndNames) {
    struct Case {
        std::string text;
        int value;
        std::string expected;
    };
    const Case cases[] = {
        {TextOf(ProgressStatus::Start), static_cast<int>(ProgressStatus::Start), "Start"},
        {TextOf(ProgressStatus::Fail), static_cast<int>(ProgressStatus::Fail), "Fail"},
        {TextOf(AdTypes::Interstitial), static_cast<int>(AdTypes::Interstitial), "Interstitial"},
        {TextOf(AdResults::Success), static_cast<int>(AdResults::Success), "Success"},
        {TextOf(AdResults::Aborted), static_cast<int>(AdResults::Aborted), "Aborted"},
        {TextOf(AdResults::Fail), static_cast<int>(AdResults::Fail), "Fail"},
    };
    // Parallel to cases, row by row. The enumerations are numbered separately: Fail is 2 in
    // ProgressStatus and 4 in AdResults.
    const int values[] = {0, 2, 0, 0, 3, 4};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].text, cases[i].expected);
        EXPECT_EQ(cases[i].value, values[i]) << cases[i].expected;
    }
}

TEST(AnalyticsEvents, AdEventKeepsItsFields) {
    AdEvent e("shop", AdTypes::RewardedVideo, AdResults::Skipped);
    EXPECT_EQ(e.adSource, "shop");
    EXPECT_EQ(e.adTypes, AdTypes::RewardedVideo);
    EXPECT_EQ(e.adResults, AdResults::Skipped);
}
