#pragma once

// Texts of the account pane and the sign-in window.
// Each list is X(key, "text"); Copy.hpp turns every entry into a constant and into an
// entry of Copy::allTexts(), so a text is written once.

// Account pane.
#define OSTREL_COPY_ACCOUNT_TEXTS(X)                                                                            \
    X(acctGuestTitle, "Guest on this computer")                                                                 \
    X(acctGuestSub, "Baseline, stats and settings all live locally. Monitoring never needs an account.")        \
    X(acctSignIn, "Sign in")                                                                                    \
    X(acctAddsHeader, "WHAT AN ACCOUNT ADDS")                                                                   \
    X(acctPrivacyNote,                                                                                          \
      "Signing in changes nothing about privacy: frames and faces never leave this computer — account or not.") \
    X(acctSignOut, "Sign out")                                                                                  \
    X(acctNotifyTitle, "Notify me when Pro opens")                                                              \
    X(acctSyncSub, "Opt-in, numbers and settings only. Frames and faces never leave this computer.")            \
    X(acctDeleteTitle, "Delete account")                                                                        \
    X(acctDeleteSub, "Removes the cloud record. Local data stays on this computer, untouched.")

// Sign-in window.
#define OSTREL_COPY_SIGN_IN_TEXTS(X)                                                                                   \
    X(signInTitle, "Sign in to Ostrel")                                                                                \
    X(signInSub,                                                                                                       \
      "Only for what can't stay local — beta invites, Pro when it opens, sync later. Watching over you never needs " \
      "an account.")                                                                                                   \
    X(signInApple, "Continue with Apple")                                                                              \
    X(signInOrEmail, "OR WITH EMAIL")                                                                                  \
    X(signInEmailPlaceholder, "you@example.com")                                                                       \
    X(signInPasswordPlaceholder, "Password")                                                                           \
    X(signInCTA, "Sign in")                                                                                            \
    X(signInForgot, "Forgot password?")                                                                                \
    X(signInNewHere, "New here?")                                                                                      \
    X(signInCreateLink, "Create an account")                                                                           \
    X(signInGuest, "Continue as guest →")                                                                              \
    X(createTitle, "Create your account")                                                                              \
    X(createCTA, "Create account")                                                                                     \
    X(createHaveOne, "Already have one?")                                                                              \
    X(createSignInLink, "Sign in")                                                                                     \
    X(signInResetSent, "Reset link sent — check your inbox.")                                                          \
    X(signInVerifySent, "Almost there — confirm the link we just emailed you.")                                        \
    X(signInOffline, "You're offline. Sign-in needs a connection — monitoring doesn't.")                               \
    X(signInInvalid, "That email and password don't match.")                                                           \
    X(signInUnavailable, "Sign-in unavailable in this build (no service key).")                                        \
    X(sessionExpired, "Your session expired — you're back to guest. Local data untouched.")
