#pragma once

// Texts of onboarding and the calibration hold.
// Each list is X(key, "text"); Copy.hpp turns every entry into a constant and into an
// entry of Copy::allTexts(), so a text is written once.

// Onboarding steps.
#define OSTREL_COPY_ONBOARDING_TEXTS(X)                                                                                \
    X(ob1Title, "See what your neck is carrying.")                                                                     \
    X(ob1Subtitle, "An AI posture coach in your tray. No hardware — just this computer and 10 seconds of set-up.")     \
    X(ob1PromiseLocal, "All analysis runs on this computer. Nothing is uploaded, ever.")                               \
    X(ob1PromiseFrames, "Frames are read live, then gone. No video is stored or recorded.")                            \
    X(ob1PromiseLight,                                                                                                 \
      "The camera light stays on while it watches. Light on = only this computer is looking. Light off = nobody is.")  \
    X(obContinue, "Continue")                                                                                          \
    X(obBack, "Back")                                                                                                  \
    X(ob2Title, "It needs to see you to weigh anything.")                                                              \
    X(ob2Body, "Ostrel asks once, right here. Runs on-device — nothing leaves your computer.")                         \
    X(ob2CTA, "Turn on my camera")                                                                                     \
    X(ob2Denied,                                                                                                       \
      "Said no? Ostrel simply waits — turn it on here anytime. Camera still blocked? Your user needs access to the " \
      "camera device (the video group).")                                                                              \
    X(ob2DialogTitle, "\"Ostrel Posture\" would like to access the camera")                                            \
    X(ob2DialogBody, "Ostrel watches your posture on-device. Frames never leave this computer.")                       \
    X(ob2DialogDeny, "Don't Allow")                                                                                    \
    X(ob2DialogOK, "OK")                                                                                               \
    X(ob3Title, "How should weight read?")                                                                             \
    X(ob3Equiv, "15 kg ↔ 33 lb")                                                                                       \
    X(ob3Footnote, "Guessed from your region — change anytime in Settings.")                                           \
    X(ob4Title, "First, let me see you.")                                                                              \
    X(ob4Body, "Live preview — on-device, never recorded. Face the screen or sit side-on — both read fine.")           \
    X(ob4Continue, "Looks right — continue")                                                                           \
    X(ob4OnDeviceBadge, "ON-DEVICE · NEVER STORED")                                                                    \
    X(ob4NoCamera, "No camera found — connect one and the preview shows up here.")                                     \
    X(ob4FinishLater, "Finish later")                                                                                  \
    X(ob5Title, "Now sit tall — your way.")                                                                            \
    X(ob5Body,                                                                                                         \
      "This 10-second hold becomes your upright baseline. Every number after is relative to it — not to a textbook " \
      "spine.")                                                                                                        \
    X(ob6Title, "Play with it — then show me your everyday slouch.")                                                   \
    X(ob6Body,                                                                                                         \
      "Lean toward the screen and watch the weight climb; sit back and watch it fall. When you're sitting the way "    \
      "you actually sit most days, capture it.")                                                                       \
    X(ob6Capture, "Capture this as my slouch · 5 s")                                                                   \
    X(ob6Skip, "Skip for now")                                                                                         \
    X(ob6Footnote,                                                                                                     \
      "Optional — it sets your nudge line, where \"heavy\" starts for you. Re-capture anytime in Settings → "      \
      "Calibration.")                                                                                                  \
    X(ob7Title, "Want a word when weight piles on?")                                                                   \
    X(ob7Default, "DEFAULT")                                                                                           \
    X(ob7Opt1Title, "Just the number")                                                                                 \
    X(ob7Opt1Body, "Tray only. Zero interruptions — you glance when you want.")                                        \
    X(ob7Opt2Title, "Number + gentle nudges")                                                                          \
    X(ob7Opt2Body, "A corner card when heavy sticks around. At most one per 5 min, three a day.")                      \
    X(ob7Footnote, "Off by default. Change anytime in Settings → Nudges.")                                             \
    X(ob8Headline, "Upright, you carry ≈ a bowling ball. That's normal.")                                              \
    X(ob8Start, "Start watching quietly")                                                                              \
    X(ob8TeachingNote, "TEACHING CARD FOLLOWS ONCE")

// Calibration hold (onboarding step 5 and the recalibration guide).
#define OSTREL_COPY_CALIBRATION_HOLD_TEXTS(X)                                                                     \
    X(ob5Tip1Title, "Ears over your shoulders")                                                                   \
    X(ob5Tip1Body, "Glide your head back — don't lift your chin.")                                                \
    X(ob5Tip2Title, "Screen at eye height")                                                                       \
    X(ob5Tip2Body, "Top of the screen about eye level, an arm away.")                                             \
    X(ob5Tip3Title, "Tall, not stiff")                                                                            \
    X(ob5Tip3Body, "Shoulders easy — a posture you can actually keep.")                                           \
    X(ob5SecondsLeft, "SECONDS LEFT")                                                                             \
    X(ob5HoldStill, "HOLD STILL-ISH")                                                                             \
    X(ob5Restart, "Drift out of frame and the countdown simply restarts")                                         \
    X(ob5Cancel, "Cancel")                                                                                        \
    X(recalTitle, "Sit tall — your way.")                                                                         \
    X(recalBody,                                                                                                  \
      "This 10-second hold becomes your new upright baseline. Every number after is relative to it — not to a " \
      "textbook spine.")                                                                                          \
    X(recalDone, "New baseline set.")
