// The primary network: banner, rectangle banner, interstitial, rewarded,
// rewarded interstitial and app-open, each loaded, shown, listened to and
// destroyed here.
#include "game/ads/MyAdsManager.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Services.h"

namespace clearlot {

namespace {

// The network name that goes with every event emitted here, beside the format name.
constexpr const char* kPrimary = "primary";

// The subject that opens a log line, hence the capital letter. The return after the switch covers
// a value outside the enum, so a string comes back on every path.
const char* Subject(FullScreenAdKind k) {
    switch (k) {
        case FullScreenAdKind::Interstitial: return "Interstitial ad";
        case FullScreenAdKind::Rewarded: return "Rewarded ad";
        case FullScreenAdKind::RewardedInterstitial: return "Rewarded interstitial ad";
        case FullScreenAdKind::AppOpen: return "App open ad";
    }
    return "Ad";
}

// The same names for use in the middle of a sentence, as in "Loading rewarded ad."
const char* LowerSubject(FullScreenAdKind k) {
    switch (k) {
        case FullScreenAdKind::Interstitial: return "interstitial ad";
        case FullScreenAdKind::Rewarded: return "rewarded ad";
        case FullScreenAdKind::RewardedInterstitial: return "rewarded interstitial ad";
        case FullScreenAdKind::AppOpen: return "app open ad";
    }
    return "ad";
}

// The format name carried by the emitted events. Whatever reads those events matches on these
// exact strings, so rewording one changes the event data and not just the log.
const char* FormatName(FullScreenAdKind k) {
    switch (k) {
        case FullScreenAdKind::Interstitial: return "interstitial";
        case FullScreenAdKind::Rewarded: return "rewarded";
        case FullScreenAdKind::RewardedInterstitial: return "rewarded_interstitial";
        case FullScreenAdKind::AppOpen: return "app_open";
    }
    return "unknown";
}

// Log text for a load that reports neither an ad nor an error; OnFullScreenLoaded counts that as a
// failed load.
const char* UnexpectedText(FullScreenAdKind k) {
    switch (k) {
        case FullScreenAdKind::Interstitial:
            return "Unexpected error: Interstitial load event fired with null ad and null error.";
        case FullScreenAdKind::Rewarded:
            return "Unexpected error: Rewarded load event fired with null ad and null error.";
        case FullScreenAdKind::RewardedInterstitial:
            return "Unexpected error: Rewarded interstitial load event fired with null ad and null error.";
        case FullScreenAdKind::AppOpen:
            return "Unexpected error: App open ad load event fired with  null ad and null error.";
    }
    return "";
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, so a year runs from March to
    // February and a leap day falls at its very end. 1970-01-01 is therefore worked out with y =
    // 1969.
    y -= m <= 2;
    // An era is 400 years, after which the calendar repeats. Integer division truncates toward
    // zero, so negative years are shifted first to round down: y = -1 gives era -1, not 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0. Five months from March hold 153 days, and the +2 rounds
    // the month lengths into place: 1 July is month 4, (153 * 4 + 2) / 5 = 122, the same as 31 +
    // 30 + 31 + 30. The -3 wraps as unsigned, but the sum still comes out as m - 3.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in an era, and 719468 moves day 0 from 0000-03-01 to
    // 1970-01-01. For 1970-01-01: era 4, yoe 369, doy 306 and doe 135080 give 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of ToSeconds. It lets a duration be added to a date as plain seconds, with day,
// month and year ends carried over.
LocalDateTime CivilFromSeconds(long long t) {
    // Rounds down for negative times too, which keeps `rest` within 0 to 86399. For t = -1, days
    // is -1 and rest is 86399, which is 23:59:59 on the day before.
    long long days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    long long rest = t - days * 86400;
    long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before dividing by 365, otherwise the last day of a leap year would
    // count into the next one. For doe = 1460, the first leap day of an era, (1460 - 1) / 365
    // gives 3, while 1460 / 365 would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The month counted from March as 0, so 10 and 11 are January and February. The lines below
    // turn it back into a calendar month, and those two months move on to the next civil year.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int>(y),
            static_cast<int>(m),
            static_cast<int>(d),
            static_cast<int>(rest / 3600),
            static_cast<int>(rest % 3600 / 60),
            static_cast<int>(rest % 60)};
}

// Counts the clock reading as it stands, with no time zone applied. The result is for comparing
// readings of the device's local clock with each other; it is not a Unix timestamp.
long long ToSeconds(const LocalDateTime& t) {
    return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400 +
           t.hour * 3600LL + t.minute * 60LL + t.second;
}

// Trims the six decimals std::to_string writes: "10.000000" becomes "10." and then "10", and
// "0.500000" becomes "0.5". Zeros before the decimal point survive because trimming stops at the
// point.
std::string Number(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

// Returns a reference to the member itself, so callers can fill or reset the held ad through it
// without a switch of their own.
std::shared_ptr<IFullScreenAd>& MyAdsManager::HandleFor(FullScreenAdKind kind) {
    switch (kind) {
        case FullScreenAdKind::Interstitial: return _interstitialAd;
        case FullScreenAdKind::Rewarded: return _rewardedAd;
        case FullScreenAdKind::RewardedInterstitial: return _rewardedInterstitialAd;
        case FullScreenAdKind::AppOpen: return _appOpenAd;
    }
    return _interstitialAd;
}

// The one path by which all four full-screen formats are requested. The checks run in order:
// offline (interstitial and rewarded only), an unshown ad still good to show, a load already
// running. Only past all three is the old ad destroyed and a new one asked for; the result arrives
// in OnFullScreenLoaded.
void MyAdsManager::LoadFullScreen(FullScreenAdKind kind) {
    const bool paced = kind == FullScreenAdKind::Interstitial || kind == FullScreenAdKind::Rewarded;
    // These two formats have a retry record. Offline, no request is made and the load is only
    // marked as owed. The other two formats go on to ask the network whatever the connection.
    if (paced && !ConnectedToInternet()) {
        (kind == FullScreenAdKind::Interstitial ? interstitialRetry_ : rewardedRetry_).wanted = true;
        return;
    }
    std::shared_ptr<IFullScreenAd>& held = HandleFor(kind);
    // A loaded ad not yet shown is kept: destroying it for a fresh one would
    // leave nothing to show until that one arrives.
    if (held && !shown_[static_cast<std::size_t>(kind)] && held->CanShowAd()) {
        Log(std::string(Subject(kind)) + " is loaded and not shown yet; kept.");
        return;
    }
    bool& inFlight = loading_[static_cast<std::size_t>(kind)];
    if (inFlight) {
        Log(std::string(Subject(kind)) + " load already under way.");
        return;
    }
    // An ad still held here has either been shown or can no longer be shown, so nothing usable is
    // lost by destroying it.
    if (held) {
        Log(std::string("Destroying ") + LowerSubject(kind) + ".");
        held->Destroy();
        held.reset();
    }
    Log(std::string("Loading ") + LowerSubject(kind) + ".");
    // The last branch serves the rewarded interstitial, so a new kind added to the enum would load
    // with that unit unless it gets a branch of its own.
    const std::string& unit = kind == FullScreenAdKind::Interstitial ? primaryInterstitialId
                              : kind == FullScreenAdKind::Rewarded   ? primaryRewardedId
                              : kind == FullScreenAdKind::AppOpen    ? primaryAppOpenId
                                                                     : primaryRewardedInterstitialId;
    Emit("ad_request", FormatName(kind), kPrimary);
    // Set before Load is called, because OnFullScreenLoaded clears it. If the network answered
    // from inside Load, setting it afterwards would leave it true and block every later load of
    // this format.
    inFlight = true;
    Handle<MyAdsManager> self(this);
    // The answer may come after this component is gone, so the callback holds a handle and not
    // `this`, and drops the result when the handle yields null.
    engine().services().primaryAds->Load(kind, unit,
                                         [self, kind](std::shared_ptr<IFullScreenAd> ad, const AdError* error) {
                                             if (MyAdsManager* m = self.get())
                                                 m->OnFullScreenLoaded(kind, std::move(ad), error);
                                         });
}

void MyAdsManager::OnFullScreenLoaded(FullScreenAdKind kind, std::shared_ptr<IFullScreenAd> ad, const AdError* error) {
    const bool paced = kind == FullScreenAdKind::Interstitial || kind == FullScreenAdKind::Rewarded;
    // Cleared on failure as well as success, and before anything else, so that a follow-up load of
    // the same format is not turned away as already under way.
    loading_[static_cast<std::size_t>(kind)] = false;
    // An ad that arrives together with an error is not kept. Whatever the handle held before stays
    // untouched on this path.
    if (error || !ad) {
        if (error) LogError(std::string(Subject(kind)) + " failed to load an ad with error : " + error->ToString());
        else LogError(UnexpectedText(kind));
        Emit("ad_load_failed", FormatName(kind), kPrimary);
        if (paced) LoadFailed(kind == FullScreenAdKind::Interstitial);
        return;
    }
    Log(std::string(Subject(kind)) + " loaded with response : " + ad->ResponseInfo());
    HandleFor(kind) = ad;
    // The flag describes the ad now held. If it stayed true from the previous ad, LoadFullScreen
    // would destroy this one unshown at the next request.
    shown_[static_cast<std::size_t>(kind)] = false;
    RegisterHandlers(kind, *ad);
    // The lifetime counts from the moment of loading, not of the request. TIMEOUT is 14400
    // seconds, so an ad loaded at 22:30 expires at 02:30 the next day, the date being carried by
    // CivilFromSeconds.
    if (kind == FullScreenAdKind::AppOpen)
        _expireTime =
            CivilFromSeconds(ToSeconds(engine().services().device->LocalNow()) + static_cast<long long>(TIMEOUT));
    Emit("ad_loaded", FormatName(kind), kPrimary);
    if (paced) LoadSucceeded(kind == FullScreenAdKind::Interstitial);
}

// Wires one loaded ad to the manager. The handlers are set anew on each ad, as they belong to the
// ad object. They capture a handle to the manager plus copies of the kind and subject, so none of
// them depends on this call's locals or on the `ad` reference.
void MyAdsManager::RegisterHandlers(FullScreenAdKind kind, IFullScreenAd& ad) {
    Handle<MyAdsManager> self(this);
    const std::string subject = Subject(kind);
    ad.events.onPaid = [self, kind, subject](const AdValue& v) {
        MyAdsManager* m = self.get();
        if (!m) return;
        m->Log(subject + " paid " + std::to_string(v.value) + " " + v.currencyCode + ".");
        if (kind == FullScreenAdKind::Rewarded) {
            // This notification is about the ad's revenue, not the player's reward, and may come
            // before the reward is earned. In that case nothing is paid here and the closing
            // handler decides.
            if (m->rewardEarned_) m->PayRewardedVideo();
            m->DelayPrimaryRewardedVideoLoad();
        }
    };
    ad.events.onImpression = [self, subject] {
        if (MyAdsManager* m = self.get()) m->Log(subject + " recorded an impression.");
    };
    ad.events.onClicked = [self, subject] {
        if (MyAdsManager* m = self.get()) m->Log(subject + " was clicked.");
    };
    ad.events.onOpened = [self, kind, subject] {
        MyAdsManager* m = self.get();
        if (!m) return;
        m->Log(subject + " full screen content opened.");
        m->Emit("ad_shown", FormatName(kind), kPrimary);
        // The gap restarts when the ad opens, not when it is asked for, so an interstitial that
        // fails to open does not use up the player's gap.
        if (kind == FullScreenAdKind::Interstitial) m->ResetAdsTimeLimit(m->designerTimeGap_);
    };
    ad.events.onClosed = [self, kind, subject] {
        MyAdsManager* m = self.get();
        if (!m) return;
        m->Emit("ad_closed", FormatName(kind), kPrimary);
        switch (kind) {
            case FullScreenAdKind::Interstitial:
                m->Log(subject + " full screen content closed.");
                m->DelayPrimaryInterstitialLoad();
                break;
            case FullScreenAdKind::Rewarded:
                // `rewardEarned_` decides between paying and dropping. The complete event being
                // set is the sign that a reward is still pending; without one there is nothing to
                // drop and no skip to report.
                if (m->rewardEarned_) {
                    m->PayRewardedVideo();
                } else if (onRewardedVideoCompleteEvent) {
                    // Left before its countdown ran out: nothing is paid.
                    m->Log(subject + " closed before its reward was earned; nothing paid.");
                    m->Emit("ad_skipped", FormatName(kind), kPrimary);
                    m->DropPendingReward();
                }
                // Stands outside both branches so that every close ends the video's hold on game
                // time, whether it was paid, skipped or had nothing pending.
                m->RewardedEnded();
                m->Log(subject + " full screen content closed.");
                m->DelayPrimaryRewardedVideoLoad();
                break;
            case FullScreenAdKind::RewardedInterstitial:
                if (onRewardedInterstitialCompleteAction) m->StartRoutine(m->RewardedInterstitialPay(0.1));
                m->LoadRewardedInterstitialAd();
                m->Log(subject + " full screen content closed.");
                break;
            case FullScreenAdKind::AppOpen:
                m->Log(subject + " full screen content closed.");
                m->LoadAppOpenAd();
                break;
        }
    };
    // The ad was let through but never appeared, and the closing handler is not relied on here:
    // whatever the format needs undone is done in this handler.
    ad.events.onFailedToOpen = [self, kind, subject](const AdError& e) {
        MyAdsManager* m = self.get();
        if (!m) return;
        m->Emit("ad_show_failed", FormatName(kind), kPrimary);
        m->LogError(subject + " failed to open full screen content with error : " + e.ToString());
        switch (kind) {
            case FullScreenAdKind::Interstitial: m->DelayPrimaryInterstitialLoad(); break;
            case FullScreenAdKind::Rewarded:
                // Must run on this path, since the video was already counted as open when it was
                // requested and no close will end it.
                m->RewardedFailed();
                m->DelayPrimaryRewardedVideoLoad();
                break;
            case FullScreenAdKind::RewardedInterstitial:
                m->StartRoutine(m->RewardedInterstitialSkip(0.2));
                m->LoadRewardedInterstitialAd();
                break;
            case FullScreenAdKind::AppOpen: break;
        }
    };
}

void MyAdsManager::LoadPrimaryInterstitialAd() { LoadFullScreen(FullScreenAdKind::Interstitial); }

void MyAdsManager::ShowPrimaryInterstitialAd() {
    if (IsPrimaryInterstitialReady()) {
        Log("Showing interstitial ad.");
        // Marked before Show, so that a load triggered by the ad's own events finds it used and
        // replaces it. Left false, the ad could be kept as "not shown yet".
        shown_[static_cast<std::size_t>(FullScreenAdKind::Interstitial)] = true;
        _interstitialAd->Show(nullptr);
        return;
    }
    // Nothing is queued for showing: this request is lost, and the load only prepares an ad for a
    // later one.
    DelayPrimaryInterstitialLoad();
    LogError("Interstitial ad is not ready yet.");
}

void MyAdsManager::DestroyPrimaryInterstitialAd() {
    if (!_interstitialAd) return;
    Log("Destroying interstitial ad.");
    _interstitialAd->Destroy();
    _interstitialAd.reset();
}

void MyAdsManager::LoadPrimaryRewardedAd() { LoadFullScreen(FullScreenAdKind::Rewarded); }

void MyAdsManager::ShowPrimaryRewardedAd() {
    if (IsPrimaryRewardedReady()) {
        Log("Showing rewarded ad.");
        Handle<MyAdsManager> self(this);
        // Reset for each showing, otherwise a reward earned in the previous video would make this
        // one pay even when left early.
        rewardEarned_ = false;
        shown_[static_cast<std::size_t>(FullScreenAdKind::Rewarded)] = true;
        // Earning the reward only sets the flag. The payment itself is made by the handlers in
        // RegisterHandlers, once the ad reports that it was paid for or closed.
        _rewardedAd->Show([self](const AdReward& r) {
            MyAdsManager* m = self.get();
            if (!m) return;
            m->rewardEarned_ = true;
            m->Log("Rewarded ad granted a reward: " + Number(r.amount) + " " + r.type);
        });
        return;
    }
    DelayPrimaryRewardedVideoLoad();
    LogError("Rewarded ad is not ready yet.");
    // Nothing opens, so nothing else would start game time again, nor pay.
    if (rewardedOpen_) {
        DropPendingReward();
        RewardedEnded();
    }
}

void MyAdsManager::DestroyPrimaryRewardedAd() {
    if (!_rewardedAd) return;
    Log("Destroying rewarded ad.");
    _rewardedAd->Destroy();
    _rewardedAd.reset();
}

void MyAdsManager::LoadRewardedInterstitialAd() { LoadFullScreen(FullScreenAdKind::RewardedInterstitial); }

// Holding an ad is not enough, as the network can stop allowing it to be shown; both are checked.
bool MyAdsManager::isRewardedInterstitialAdReady() const {
    return _rewardedInterstitialAd && _rewardedInterstitialAd->CanShowAd();
}

void MyAdsManager::ShowRewardedInterstitialAd() {
    if (isRewardedInterstitialAdReady()) {
        Handle<MyAdsManager> self(this);
        shown_[static_cast<std::size_t>(FullScreenAdKind::RewardedInterstitial)] = true;
        _rewardedInterstitialAd->Show([self](const AdReward& r) {
            if (MyAdsManager* m = self.get()) m->Log("Rewarded interstitial ad rewarded : " + Number(r.amount));
        });
        return;
    }
    LoadRewardedInterstitialAd();
    LogError("Rewarded interstitial ad is not ready yet.");
}

void MyAdsManager::DestroyRewardedInterstitialAd() {
    if (!_rewardedInterstitialAd) return;
    Log("Destroying rewarded interstitial ad.");
    _rewardedInterstitialAd->Destroy();
    _rewardedInterstitialAd.reset();
}

void MyAdsManager::LogResponseInfo() {
    if (_rewardedInterstitialAd) Log(_rewardedInterstitialAd->ResponseInfo());
}

// Runs the complete action once after a real-time wait. The action is tested after the wait
// because another routine may have cleared it meanwhile.
Routine MyAdsManager::RewardedInterstitialPay(double time) {
    co_await WaitRealSeconds(time);
    if (onRewardedInterstitialCompleteAction) {
        // The call goes through a copy, so the function being run is not destroyed if it reassigns
        // or clears the static while running.
        auto pay = onRewardedInterstitialCompleteAction;
        pay();
        // Both actions go together: a video has one outcome, and a leftover skip action could
        // otherwise run for a later one.
        onRewardedInterstitialCompleteAction = nullptr;
        onRewardedInterstitialSkipAction = nullptr;
    }
}

// Runs the skip action for a video that failed to open, then starts the clean-up. Called with 0.2,
// it clears the actions again at about 0.4 s after the failure.
Routine MyAdsManager::RewardedInterstitialSkip(double time) {
    co_await WaitRealSeconds(time);
    if (onRewardedInterstitialSkipAction) {
        auto skip = onRewardedInterstitialSkipAction;
        skip();
        onRewardedInterstitialSkipAction = nullptr;
        onRewardedInterstitialCompleteAction = nullptr;
    }
    // Needed when only a complete action was set: the block above is then passed over, and this
    // clears the action so that it cannot pay for another video.
    StartRoutine(UnloadRewardedInterstitialAction(0.2));
    StartRoutine(RewardedInterstitialDelayLoad(0.6));
}

Routine MyAdsManager::UnloadRewardedInterstitialAction(double time) {
    co_await WaitRealSeconds(time);
    onRewardedInterstitialCompleteAction = nullptr;
    onRewardedInterstitialSkipAction = nullptr;
}

void MyAdsManager::unloadingActionsOnSKip() { StartRoutine(UnloadRewardedInterstitialAction(0)); }

Routine MyAdsManager::RewardedInterstitialDelayLoad(double time) {
    co_await WaitRealSeconds(time);
    LoadPrimaryInterstitialAd();
}

void MyAdsManager::LoadAppOpenAd() { LoadFullScreen(FullScreenAdKind::AppOpen); }

// Shows the held app-open ad if it is within its lifetime. The limit itself counts as expired: an
// ad loaded at 09:00:00 is replaced from 13:00:00 on. After a replacement nothing is shown in this
// call, as the fresh ad has yet to arrive.
void MyAdsManager::ShowAppOpenAd() {
    if (_appOpenAd && _appOpenAd->CanShowAd()) {
        // An ad kept past its lifetime is no longer paid for: a fresh one replaces it.
        if (ToSeconds(engine().services().device->LocalNow()) >= ToSeconds(_expireTime)) {
            Log("App open ad expired; loading a fresh one.");
            // Destroying comes first because LoadFullScreen keeps a loaded ad that was not shown;
            // with the expired one still held, no new request would be made.
            DestroyAppOpenAd();
            LoadAppOpenAd();
            return;
        }
        Log("Showing app open ad.");
        shown_[static_cast<std::size_t>(FullScreenAdKind::AppOpen)] = true;
        _appOpenAd->Show(nullptr);
        return;
    }
    LogError("App open ad is not ready yet.");
}

void MyAdsManager::DestroyAppOpenAd() {
    if (!_appOpenAd) return;
    Log("Destroying app open ad.");
    _appOpenAd->Destroy();
    _appOpenAd.reset();
}

// A return to the foreground is the cue for an app-open ad; other states are only logged.
void MyAdsManager::OnAppStateChanged(AppState state) {
    Log(std::string("App State changed to : ") + Name(state));
    if (state == AppState::Foreground) ShowAppOpenAd();
}

// Shared by both banner views; `rect` selects the format name and the member to read. Apart from
// the load events these handlers only log: banners touch neither the pacing gap nor game time.
void MyAdsManager::RegisterBannerHandlers(IBannerView& view, bool rect) {
    Handle<MyAdsManager> self(this);
    const char* format = rect ? "rect_banner" : "banner";
    view.events.onLoaded = [self, rect, format] {
        MyAdsManager* m = self.get();
        if (!m) return;
        // The view is read from the manager when the event fires, not captured, so the handler
        // does not keep the view alive. It may have been reset by then, hence the null check.
        const auto& v = rect ? m->_rectBannerView : m->_bannerView;
        m->Log("Banner view loaded an ad with response : " + (v ? v->ResponseInfo() : std::string()));
        m->Emit("ad_loaded", format, kPrimary);
    };
    view.events.onFailedToLoad = [self, format](const AdError& e) {
        MyAdsManager* m = self.get();
        if (!m) return;
        m->LogError("Banner view failed to load an ad with error : " + e.ToString());
        m->Emit("ad_load_failed", format, kPrimary);
    };
    view.events.onPaid = [self](const AdValue& v) {
        if (MyAdsManager* m = self.get())
            m->Log("Banner view paid " + std::to_string(v.value) + " " + v.currencyCode + ".");
    };
    view.events.onImpression = [self] {
        if (MyAdsManager* m = self.get()) m->Log("Banner view recorded an impression.");
    };
    view.events.onClicked = [self] {
        if (MyAdsManager* m = self.get()) m->Log("Banner view was clicked.");
    };
    view.events.onOpened = [self] {
        if (MyAdsManager* m = self.get()) m->Log("Banner view full screen content opened.");
    };
    view.events.onClosed = [self] {
        if (MyAdsManager* m = self.get()) m->Log("Banner view full screen content closed.");
    };
}

// One banner view exists at a time, so an existing one is destroyed before its handle is
// overwritten. The unit id and position are read here, and later changes to either field take
// effect only when the view is created again.
void MyAdsManager::CreateBannerView() {
    Log("Creating banner view.");
    if (_bannerView) DestroyBanner();
    _bannerView = engine().services().primaryAds->CreateBannerView(primaryBannerId, AdSize::Banner(), bannerPosition);
    Log("Banner unit: " + primaryBannerId);
    if (_bannerView) RegisterBannerHandlers(*_bannerView, false);
    Log("Banner view created.");
}

// Creates the view on first use, and afterwards loads into the same one. Offline it just returns,
// with no load marked as owed, so the caller has to ask again.
void MyAdsManager::LoadBanner() {
    if (!ConnectedToInternet()) return;
    if (!_bannerView) CreateBannerView();
    Log("Loading banner ad.");
    Emit("ad_request", "banner", kPrimary);
    if (_bannerView) _bannerView->Load();
}

void MyAdsManager::ShowBanner() {
    if (!ConnectedToInternet()) return;
    // With no view yet, the call goes to LoadBanner instead of Show; later calls reach the
    // existing view.
    if (!_bannerView) {
        LoadBanner();
        return;
    }
    Log("Primary network: showing banner view.");
    _bannerView->Show();
}

// Keeps the view, so ShowBanner can bring it back without another request. DestroyBanner gives it
// up, and the next show then creates and loads a new one.
void MyAdsManager::HideBanner() {
    if (!_bannerView) return;
    Log("Hiding banner view.");
    _bannerView->Hide();
}

void MyAdsManager::DestroyBanner() {
    if (!_bannerView) return;
    Log("Destroying banner view.");
    _bannerView->Destroy();
    _bannerView.reset();
}

void MyAdsManager::CreateRectBannerView(AdPosition position) {
    Log("Creating rect banner view.");
    if (_rectBannerView) DestroyRectBanner();
    _rectBannerView =
        engine().services().primaryAds->CreateBannerView(primaryRectBannerId, AdSize::MediumRectangle(), position);
    if (_rectBannerView) RegisterBannerHandlers(*_rectBannerView, true);
    Log("rect Banner view created.");
}

// `position` counts only when the view is created here. An existing view loads again where it is,
// so moving it takes DestroyRectBanner first.
void MyAdsManager::LoadRectBanner(AdPosition position) {
    if (!_rectBannerView) CreateRectBannerView(position);
    Log("Loading rect banner ad.");
    Emit("ad_request", "rect_banner", kPrimary);
    if (_rectBannerView) _rectBannerView->Load();
}

// As with loading, `position` is ignored once a view exists. Unlike ShowBanner, this makes no
// connection check of its own.
void MyAdsManager::ShowRectBanner(AdPosition position) {
    if (!_rectBannerView) {
        LoadRectBanner(position);
        return;
    }
    Log("Showing rect banner view.");
    _rectBannerView->Show();
}

void MyAdsManager::HideRectBanner() {
    if (!_rectBannerView) return;
    Log("Hiding rect banner view.");
    _rectBannerView->Hide();
}

void MyAdsManager::DestroyRectBanner() {
    if (!_rectBannerView) return;
    Log("Destroying rect banner view.");
    _rectBannerView->Destroy();
    _rectBannerView.reset();
}

}  // namespace clearlot
