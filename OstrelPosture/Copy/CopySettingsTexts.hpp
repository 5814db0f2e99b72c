#pragma once

// Texts of the settings window and its panes.
// Each list is X(key, "text"); Copy.hpp turns every entry into a constant and into an
// entry of Copy::allTexts(), so a text is written once.

// Settings window and tabs.
#define OSTREL_COPY_SETTINGS_WINDOW_TEXTS(X) \
    X(setTitle, "Settings")                  \
    X(setTabAccount, "Account")              \
    X(setTabGeneral, "General")              \
    X(setTabNudges, "Nudges")                \
    X(setTabCalibration, "Calibration")      \
    X(setTabPrivacy, "Privacy & Data")       \
    X(setTabMCP, "MCP")                      \
    X(setTabSubscription, "Subscription")

// General pane.
#define OSTREL_COPY_GENERAL_TEXTS(X)                                       \
    X(setLaunchTitle, "Launch at login")                                   \
    X(setLaunchSub, "Start watching quietly when your computer starts.")   \
    X(setNumberTitle, "Tray number")                                       \
    X(setNumberSub, "Fatigue 0–100 (default), or live load in your unit.") \
    X(setNumberFatigue, "Fatigue")                                         \
    X(setNumberLive, "Live load")                                          \
    X(setIconTitle, "Tray icon")                                           \
    X(setIconSub, "Color reflects your zone; template blends in.")         \
    X(setIconColor, "Color")                                               \
    X(setIconTemplate, "Template")                                         \
    X(setUnitsTitle, "Units")                                              \
    X(setUnitsSub, "How the carried weight reads.")                        \
    X(setLangTitle, "Language")                                            \
    X(setLangSub, "English · 20 languages ship with 1.0.")                 \
    X(setChange, "Change")

// Nudges pane.
#define OSTREL_COPY_NUDGES_TEXTS(X)                                              \
    X(setNudgesTitle, "Nudges")                                                  \
    X(setNudgesSub, "Off by default — until then, only the tray number speaks.") \
    X(setStyleTitle, "Style")                                                    \
    X(setStyleSub, "How soon it speaks up when weight piles on.")                \
    X(setBetweenTitle, "Between nudges")                                         \
    X(setBetweenSub, "First 48 h after opting in runs a gentler 10 min.")        \
    X(setQuietTitle, "Quiet hours")                                              \
    X(setQuietSub, "09:00 – 11:30 focus block.")                                 \
    X(setL3Title, "System notifications")                                        \
    X(setL3Sub, "L3 — also steps in after 3 ignored cards (Pro).")               \
    X(setSoundTitle, "Sound")                                                    \
    X(setSoundSub, "A soft tap with each nudge. Off by default.")                \
    X(nudgesFooter, "Paced by cooldowns — never more than one per 5 min")

// Calibration pane; the two hints are also shown in the popover footer. calCameraSub stands in only for a
// camera that gives no name of its own.
#define OSTREL_COPY_CALIBRATION_PANE_TEXTS(X)                                                                 \
    X(calBaselineTitle, "Upright baseline")                                                                   \
    X(calBaselineNone, "Not calibrated yet")                                                                  \
    X(calRecalibrate, "Recalibrate · 10 s")                                                                   \
    X(calSlouchTitle, "Typical slouch sample")                                                                \
    X(calSlouchNone, "Not captured — nudge line uses the default 12 kg watch mark.")                          \
    X(calRecapture, "Re-capture")                                                                             \
    X(calCameraTitle, "Camera")                                                                               \
    X(calCameraSub, "Default camera")                                                                         \
    X(calIPhoneTitle, "iPhone as camera")                                                                     \
    X(calIPhoneBadge, "WITH 1.1")                                                                             \
    X(calIPhoneSub, "Continuity Camera — the honest answer to lid-closed desks.")                             \
    X(calAutoNote, "Ostrel asks to recalibrate on its own when the camera or display setup clearly changes.") \
    X(hintCameraChanged, "Camera changed since calibration — worth a fresh baseline.")                        \
    X(hintDisplayChanged, "Display setup changed — worth a fresh baseline.")

// Privacy & Data pane.
#define OSTREL_COPY_PRIVACY_TEXTS(X)                                                                                   \
    X(setPrivacyHeroTitle, "Everything stays on this computer")                                                        \
    X(setPrivacyHeroSub,                                                                                               \
      "Frames are processed live and discarded — only angles and timestamps are kept. There is no video on disk to " \
      "sync, export or leak.")                                                                                         \
    X(setKeepTitle, "Keep my data for")                                                                                \
    X(setKeepSub, "Aggregates only — day stats and 5-minute buckets.")                                                 \
    X(setKeepWaitingNote, "No period chosen — every day is kept until you pick one.")                                  \
    X(setSyncTitle, "Sync across devices")                                                                             \
    X(setSyncLater, "LATER")                                                                                           \
    X(setSyncSub,                                                                                                      \
      "Opt-in, numbers and settings only. Frames and faces never leave this computer — in any configuration.")         \
    X(setAnalyticsTitle, "Usage analytics")                                                                            \
    X(setAnalyticsSub,                                                                                                 \
      "Anonymous usage stats that help us make nudges more accurate. On by default — switch it off and nothing is "  \
      "sent. Never includes images, ever.")                                                                            \
    X(setExportTitle, "Export my data")                                                                                \
    X(setExportSub, "Same shape as the sync-ready store.")                                                             \
    X(setDeleteTitle, "Delete all data")                                                                               \
    X(setDeleteSub, "Erases baseline, history and stats. No undo. Includes the local analytics log.")                  \
    X(setDeleteCTA, "Delete…")                                                                                         \
    X(corruptReveal, "Show in Files")                                                                                  \
    X(deleteConfirmTitle, "Delete all data?")                                                                          \
    X(deleteConfirmBody, "Erases baseline, history, stats and the local analytics log. No undo.")                      \
    X(deleteConfirmYes, "Delete everything")                                                                           \
    X(deleteConfirmNo, "Cancel")

// MCP pane.
#define OSTREL_COPY_MCP_TEXTS(X)                                                                                        \
    X(mcpServerTitle, "MCP server")                                                                                     \
    X(mcpServerSub,                                                                                                     \
      "Local agents read your numbers — live load, tilt, today's summary. Reads only, stdio only, never remote. Off " \
      "by default.")                                                                                                    \
    X(mcpGuideTitle, "Setup guide")                                                                                     \
    X(mcpGuideSub, "One doc covers Claude Code, Cursor and any other MCP client.")                                      \
    X(mcpGuideCTA, "Open the guide")

// Subscription pane.
#define OSTREL_COPY_SUBSCRIPTION_TEXTS(X)                                                    \
    X(subPlanTitle, "Your plan")                                                             \
    X(subPlanSub, "Seeing is free, forever — live load, today, fatigue & budget, MCP read.") \
    X(subFreeBadge, "FREE")                                                                  \
    X(subCardTitle, "Guard + recovery")                                                      \
    X(subNotOpen, "NOT OPEN YET")                                                            \
    X(subGuardHeader, "GUARD")                                                               \
    X(subRecoveryHeader, "RECOVERY")                                                         \
    X(subNotify, "Notify me when it opens")                                                  \
    X(subNoPriceNote, "NO PRICE UNTIL IT'S REAL · BETA GETS PRO ON US")
