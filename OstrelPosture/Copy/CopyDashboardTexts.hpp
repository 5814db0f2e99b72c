#pragma once

// Texts of the dashboard window.
// Each list is X(key, "text"); Copy.hpp turns every entry into a constant and into an
// entry of Copy::allTexts(), so a text is written once.

// Dashboard window.
#define OSTREL_COPY_DASHBOARD_TEXTS(X)                                                                                   \
    X(dashTitle, "Dashboard")                                                                                            \
    X(dashTabToday, "Today")                                                                                             \
    X(dashTabTrends, "Trends")                                                                                           \
    X(dashPeakLabel, "PEAK TODAY")                                                                                       \
    X(dashRightNow, "right now")                                                                                         \
    X(dashTimelineTitle, "Today's load, 5-minute buckets")                                                               \
    X(dashLegendUnder, "UNDER 12 KG")                                                                                    \
    X(dashLegendMid, "12–20")                                                                                            \
    X(dashLegendHigh, "20+")                                                                                             \
    X(dashLegendAway, "AWAY")                                                                                            \
    X(dashTimelineFootnote, "Lunch gap stays blank — away time is never counted as healthy")                             \
    X(dashScaleTitle, "The scale you're on")                                                                             \
    X(dashScaleBody, "Same objects everywhere — site, app, summaries.")                                                  \
    X(dashTrendsTitle, "Average load · last 14 days")                                                                    \
    X(dashTrendsDotted, "DOTTED = YOUR TYPICAL")                                                                         \
    X(statAvgLoad, "Average load")                                                                                       \
    X(statTimeHeavy, "Time heavy")                                                                                       \
    X(statHealthy, "Healthy posture")                                                                                    \
    X(statNudges, "Nudges · unloads")                                                                                    \
    X(statStreak, "Streak")                                                                                              \
    X(statHealthyDelta, "streak needs ≥ 60%")                                                                            \
    X(dashEmptyTitle, "Nothing to show yet")                                                                             \
    X(dashEmptyBody, "Numbers arrive after your first monitored minutes today.")                                         \
    X(dashboardFootnote,                                                                                                 \
      "Loads are estimates relative to your upright baseline — Hansraj (2014) — not clinical measurements. Fatigue " \
      "and budget are rhythm estimates derived from load over time, for pacing rest — not physiology. Constants are "  \
      "placeholders until beta.")
