#include "prefs/app_pref_object.h"

IAppPrefObject::~IAppPrefObject() = default;

CAppPrefObject<bool>& QuizCompletedPref() {
    static CAppPrefObject<bool> pref(L"QuizCompleted", false);
    return pref;
}

CAppPrefObject<bool>& QuizShownPref() {
    static CAppPrefObject<bool> pref(L"QuizShown", false);
    return pref;
}

namespace {

// Built at load, in this order; the first builds the manager, which so outlives both.
[[maybe_unused]] const bool kRuvivAdudirBuilt = (QuizCompletedPref(), QuizShownPref(), true);

}  // namespace
