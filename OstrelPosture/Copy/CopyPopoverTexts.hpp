#pragma once

// Texts of the status-bar menu, the popover, the camera peek and the cards over it.
// Each list is X(key, "text"); Copy.hpp turns every entry into a constant and into an
// entry of Copy::allTexts(), so a text is written once.

// Application identity (popover header).
#define OSTREL_COPY_IDENTITY_TEXTS(X) \
    X(appName, "Ostrel")              \
    X(appSubtitle, "Posture")

// Status-bar menu.
#define OSTREL_COPY_MENU_TEXTS(X)                \
    X(menuPause15m, "Pause 15 min")              \
    X(menuPause1h, "Pause 1 hour")               \
    X(menuPauseTomorrow, "Pause until tomorrow") \
    X(pausedResumeNow, "Resume now")             \
    X(recalibrate, "Recalibrate · 10 s")         \
    X(menuRelief, "Start relief session")        \
    X(proSoonBadge, "PRO · SOON")                \
    X(menuDashboard, "Open dashboard")           \
    X(menuSettings, "Settings…")                 \
    X(menuQuit, "Quit Ostrel Posture")

// Popover badges.
#define OSTREL_COPY_BADGE_TEXTS(X)     \
    X(liveBadge, "Live")               \
    X(unclearBadge, "Unclear")         \
    X(pausedBadge, "Paused")           \
    X(awayBadge, "Away")               \
    X(cameraBusyBadge, "Camera busy")  \
    X(clamshellBadge, "Lid closed")    \
    X(lowPowerBadge, "Saving power")   \
    X(uncalibratedBadge, "Not set up") \
    X(startingBadge, "Starting")       \
    X(soonBadge, "SOON")               \
    X(autoBadge, "AUTO · Calibrate for accuracy")

// Popover state faces.
#define OSTREL_COPY_FACE_TEXTS(X)                                                                                    \
    X(unknownTitle, "Can't see you clearly")                                                                         \
    X(unknownBody, "Too dark, or you're out of frame. Numbers pause — no guessing.")                                 \
    X(unknownFootnote, "Numbers hold until I can see you again")                                                     \
    X(unknownPeekCTA, "See what it sees →")                                                                          \
    X(pausedBody, "Not watching, not counting. Fatigue and budget hold where they are.")                             \
    X(pausedUntilTomorrow, "Until tomorrow")                                                                         \
    X(pausedFootnote, "Resumes on its own · a quiet note, no fanfare")                                               \
    X(awayTitle, "Nobody at the desk")                                                                               \
    X(awayBody, "Counting is paused. Fatigue eases while you're gone — your neck really is resting.")                \
    X(awayFootnote, "Sit back down and it picks up by itself")                                                       \
    X(cameraBusyBody, "I'll pick up within 30 s of it being free. Numbers hold until then.")                         \
    X(cameraBusyCTA, "Choose another camera")                                                                        \
    X(cameraBusyFootnote, "Also shown for: permission revoked · no camera found")                                    \
    X(cameraInUseGeneric, "Another app has the camera")                                                              \
    X(clamshellTitle, "Lid closed — I can't see you")                                                                \
    X(clamshellBody, "The built-in camera is under the lid. You're clearly working, so this isn't counted as away.") \
    X(clamshellCTA, "Choose external camera")                                                                        \
    X(clamshellIPhoneSoon, "iPhone · soon")                                                                          \
    X(lowPowerTitle, "Watching in bursts")                                                                           \
    X(lowPowerBody, "The power-saver profile is on, so I check for a few seconds each minute instead of live.")      \
    X(lowPowerFootnote, "Follows the power-saver profile · back to live when it ends")                               \
    X(uncalibratedTitle, "Set your baseline first")                                                                  \
    X(uncalibratedBody, "10 seconds, sitting how you'd like to sit. Everything is measured relative to you.")        \
    X(uncalibratedFootnote, "Also prompted when the camera or desk setup clearly changed")                           \
    X(collectingTitle, "Learning how you sit — numbers arrive in ~20 min.")                                          \
    X(collectingCTA, "Calibrate now for accuracy · 10 s")                                                            \
    X(startingTitle, "Getting ready")                                                                                \
    X(startingBody, "Loading the posture model — your numbers follow in a moment.")                                  \
    X(resetTeaserTitle, "60-second neck reset")                                                                      \
    X(resetTeaserBody, "Put the weight down, see it drop")

// Live camera peek.
#define OSTREL_COPY_PEEK_TEXTS(X)                                                                    \
    X(peekBack, "Back")                                                                              \
    X(peekOnDevice, "On-device")                                                                     \
    X(peekNeverStored, "NEVER STORED")                                                               \
    X(peekLive, "LIVE")                                                                              \
    X(peekFootnote, "Read live, kept nowhere · closes itself after 2 min")                           \
    X(peekOffTitle, "Camera is off right now")                                                       \
    X(peekOffBody, "You're paused, so Ostrel let the camera go — the light by the lens is off too.") \
    X(peekResumeAndPeek, "Resume & peek")                                                            \
    X(peekOffFootnote, "Off means off — the camera light never lies")

// Coming-soon card.
#define OSTREL_COPY_FAKE_DOOR_TEXTS(X)                                                                                 \
    X(fakeDoorTitleLead, "Still being ")                                                                               \
    X(fakeDoorTitleEm, "polished.")                                                                                    \
    X(fakeDoorBody,                                                                                                    \
      "The 60-second reset ships with Pro — guided, then verified: we measure before and after so you see what you " \
      "put down. You're in line already.")                                                                             \
    X(fakeDoorCTA, "Tell me when it opens")                                                                            \
    X(fakeDoorInLine, "You're in line ✓")                                                                              \
    X(fakeDoorNotNow, "Not now")

// Teaching card (once after onboarding, and the nudge panel's teaching kind).
#define OSTREL_COPY_TEACHING_TEXTS(X)                                                                               \
    X(teachingKicker, "A ONE-TIME NOTE")                                                                            \
    X(teachingTitleLead, "That heaviness is ")                                                                      \
    X(teachingTitleEm, "real.")                                                                                     \
    X(teachingBody,                                                                                                 \
      "Lean 23° toward the screen and your neck carries about 15 kg — a watermelon. The number in your tray is " \
      "today's fatigue: it climbs while weight stays on, and eases when you step away. Nothing to manage — just " \
      "glance at it now and then.")                                                                                 \
    X(teachingGotIt, "Got it")
