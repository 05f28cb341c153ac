#pragma once
// The two ad networks as the game sees them. Everything a network reports
// arrives later, on the main thread: a load's completion, an ad's
// notifications, the secondary network's listener calls. Nothing here blocks.
//
// The primary network hands out ads as objects: a full-screen ad arrives in
// its load's completion (or an error does), carries its own notifications and
// is shown, asked whether it can be shown and destroyed through its handle;
// a banner view is created for a unit, a size and a position and then loads,
// shows, hides and is destroyed. The secondary network keeps its loaded units
// itself and is driven by unit identifiers, reporting to one listener.
#include <functional>
#include <memory>
#include <string>

namespace clearlot {

// --- primary network --------------------------------------------------------

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// In points (device-independent pixels).
struct AdSize {
    int width = 320;
    int height = 50;
    static constexpr AdSize Banner() { return {320, 50}; }
    static constexpr AdSize MediumRectangle() { return {300, 250}; }
    bool operator==(const AdSize&) const = default;
};

struct AdError {
    int code = 0;
    std::string message;
    std::string ToString() const { return "Code: " + std::to_string(code) + ", Message: " + message; }
};

// Revenue as the network reports it: an integer amount in micros of the currency.
struct AdValue {
    long long value = 0;
    std::string currencyCode;
};

struct AdReward {
    double amount = 0;
    std::string type;
};

enum class FullScreenAdKind { Interstitial, Rewarded, RewardedInterstitial, AppOpen };

// What a loaded full-screen ad reports; the game fills these in after the load.
struct FullScreenAdEvents {
    std::function<void(const AdValue&)> onPaid;
    std::function<void()> onImpression;
    std::function<void()> onClicked;
    std::function<void()> onOpened;
    std::function<void()> onClosed;
    std::function<void(const AdError&)> onFailedToOpen;
};

class IFullScreenAd {
public:
    virtual ~IFullScreenAd() = default;
    virtual FullScreenAdKind kind() const = 0;
    // False once shown or destroyed, or when the ad has gone stale.
    virtual bool CanShowAd() const = 0;
    // `onEarned` is called when the viewer earns the reward (rewarded kinds only).
    virtual void Show(std::function<void(const AdReward&)> onEarned) = 0;
    virtual void Destroy() = 0;
    // Text for the log; empty when there is none.
    virtual std::string ResponseInfo() const = 0;

    FullScreenAdEvents events;
};

// Exactly one of the two is set when a load completes normally; a network
// that breaks its word may set neither.
using FullScreenLoadDone = std::function<void(std::shared_ptr<IFullScreenAd> ad, const AdError* error)>;

struct BannerEvents {
    std::function<void()> onLoaded;
    std::function<void(const AdError&)> onFailedToLoad;
    std::function<void(const AdValue&)> onPaid;
    std::function<void()> onImpression;
    std::function<void()> onClicked;
    std::function<void()> onOpened;
    std::function<void()> onClosed;
};

class IBannerView {
public:
    virtual ~IBannerView() = default;
    // Requests an ad; the view shows it when it arrives unless hidden.
    virtual void Load() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual std::string ResponseInfo() const = 0;
    virtual AdSize size() const = 0;
    virtual AdPosition position() const = 0;

    BannerEvents events;
};

class IPrimaryAdNetwork {
public:
    virtual ~IPrimaryAdNetwork() = default;
    virtual void Initialize(std::function<void()> done) = 0;
    // Whether notifications are delivered on the main thread (the game always asks for it).
    virtual void SetRaiseEventsOnMainThread(bool onMainThread) = 0;
    virtual void Load(FullScreenAdKind kind, const std::string& unitId, FullScreenLoadDone done) = 0;
    virtual std::shared_ptr<IBannerView> CreateBannerView(const std::string& unitId, AdSize size,
                                                          AdPosition position) = 0;
};

// --- secondary network ------------------------------------------------------

enum class SecondaryLoadError { Unknown, InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class SecondaryShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    InternalError,
    Timeout
};
enum class ShowCompletionState { Skipped, Completed, Unknown };

const char* Name(SecondaryLoadError e);
const char* Name(SecondaryShowError e);
const char* Name(ShowCompletionState s);

class ISecondaryAdListener {
public:
    virtual ~ISecondaryAdListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(const std::string& message) = 0;
    virtual void OnAdLoaded(const std::string& unitId) = 0;
    virtual void OnAdFailedToLoad(const std::string& unitId, SecondaryLoadError error, const std::string& message) = 0;
    virtual void OnShowStart(const std::string& unitId) = 0;
    virtual void OnShowClick(const std::string& unitId) = 0;
    virtual void OnShowComplete(const std::string& unitId, ShowCompletionState state) = 0;
    virtual void OnShowFailure(const std::string& unitId, SecondaryShowError error, const std::string& message) = 0;
};

// The network keeps the listener it is handed for as long as it needs it.
class ISecondaryAdNetwork {
public:
    virtual ~ISecondaryAdNetwork() = default;
    virtual void Initialize(const std::string& gameId, bool testMode,
                            std::shared_ptr<ISecondaryAdListener> listener) = 0;
    virtual void Load(const std::string& unitId, std::shared_ptr<ISecondaryAdListener> listener) = 0;
    virtual void Show(const std::string& unitId, std::shared_ptr<ISecondaryAdListener> listener) = 0;
};

inline const char* Name(SecondaryLoadError e) {
    switch (e) {
        case SecondaryLoadError::Unknown: return "UNKNOWN";
        case SecondaryLoadError::InitializeFailed: return "INITIALIZE_FAILED";
        case SecondaryLoadError::InternalError: return "INTERNAL_ERROR";
        case SecondaryLoadError::InvalidArgument: return "INVALID_ARGUMENT";
        case SecondaryLoadError::NoFill: return "NO_FILL";
        case SecondaryLoadError::Timeout: return "TIMEOUT";
    }
    return "UNKNOWN";
}

inline const char* Name(SecondaryShowError e) {
    switch (e) {
        case SecondaryShowError::Unknown: return "UNKNOWN";
        case SecondaryShowError::NotInitialized: return "NOT_INITIALIZED";
        case SecondaryShowError::NotReady: return "NOT_READY";
        case SecondaryShowError::VideoPlayerError: return "VIDEO_PLAYER_ERROR";
        case SecondaryShowError::InvalidArgument: return "INVALID_ARGUMENT";
        case SecondaryShowError::NoConnection: return "NO_CONNECTION";
        case SecondaryShowError::AlreadyShowing: return "ALREADY_SHOWING";
        case SecondaryShowError::InternalError: return "INTERNAL_ERROR";
        case SecondaryShowError::Timeout: return "TIMEOUT";
    }
    return "UNKNOWN";
}

inline const char* Name(ShowCompletionState s) {
    switch (s) {
        case ShowCompletionState::Skipped: return "SKIPPED";
        case ShowCompletionState::Completed: return "COMPLETED";
        case ShowCompletionState::Unknown: return "UNKNOWN";
    }
    return "UNKNOWN";
}

}  // namespace clearlot
