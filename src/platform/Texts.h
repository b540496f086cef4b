// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Every text the program shows the user, in one table: the Japanese texts are the sources that
// translations start from. Arguments (%1, %2) are filled in by the caller.
enum class TextId
{
    // Control window and tray menu
    StartButton,
    StopButton,
    SettingButton,
    AccountGroup,
    AuthorizeButton,
    AuthorizedAccountLabel,
    ServerButton,
    TrayShow,
    TrayExit,
    BacklogToolTip,
    BacklogTitle,
    BacklogDroppedToolTip,
    BacklogDroppedTitle,
    // The program's own lines on the band
    SystemName,
    StartedTweet,
    SampleTweet,
    // Start-up
    BandNeedsX11,
    // Authorization and the PIN dialog
    AuthorizationFailed,
    PinRefused,
    AuthorizationNoAnswer,
    ServerAnswered,
    TokenNotStored,
    StoredTokenUnreadable,
    PinTitle,
    PinGroup,
    PinInstructions,
    PasteButton,
    BrowserFallback,
    CopyButton,
    PinMissing,
    AuthorizationWaitTitle,
    AuthorizationWaitText,
    // List retrieval
    ListWaitTitle,
    ListWaitText,
    // Settings dialog
    SettingTitle,
    TimelinesGroup,
    DisplayGroup,
    VertPosLabel,
    PercentLabel,
    KeywordColorsLabel,
    KeywordColorsHelp,
    InsertColorButton,
    HomeTimeline,
    MentionsTimeline,
    NoTimelineChosen,
    EnterInteger,
    EnterIntegerBetween,
    ScreenLabel,
    PrimaryScreen,
    ScreenMissing,
    // Buttons every dialog shares
    OkButton,
    CancelButton,
    // Application configuration
    ConfigUnreadable,
    ConfigBadLine,
    ConfigMissingApiBase,
    ConfigBadApiBase,
    ConfigMissingConsumerKey,
    ConfigMissingConsumerSecret,
    ConfigBadApiVersion,
    ConfigSealedSecretUnreadable,
    // Server settings dialog
    ServerTitle,
    ServerHelp,
    ServerUrlLabel,
    ApiVersionLabel,
    ApiVersionHelp,
    ConsumerKeyLabel,
    ConsumerSecretLabel,
    ServerFieldsMissing,
    ConfigWriteFailed,
    // Authorization by a redirect to this machine, and forgetting the account
    RedirectDonePage,
    RedirectDeniedPage,
    RedirectRefusedPage,
    PinRedirectInstructions,
    TypeCodeButton,
    ForgetButton,
    RevocationFailed,
    // The server by its address, what it speaks, and the program's registration there
    ConfigBadKind,
    ServerAddressLabel,
    ServerKindLabel,
    KindMastodonName,
    KindApiV1Name,
    ServerWaitTitle,
    ServerWaitText,
    ServerBadAddress,
    ServerUnreachable,
    ServerRefused,
    ServerHtmlPage,
    ServerNotFound,
    ServerNeedsConsumer,
    RegistrationRefused,
    RegistrationFailed,
    // What the band shows for a Mastodon-API status without text of its own
    ContentWarning,
    ImagePlaceholder,
    VideoPlaceholder,
    AudioPlaceholder,
    AttachmentPlaceholder,
    // Polling stopped because the server refused the account
    AccountRefused,
    // Signing in to Bluesky with an app password
    BlueskyCheck,
    HandleLabel,
    AppPasswordLabel,
    AppPasswordHelp,
    EntrywayLabel,
    KindBlueskyName,
    SignInNoHandle,
    SignInHandleNotFound,
    SignInBadDidDocument,
    SignInHandleNotInDocument,
    SignInWrongPassword,
    SignInNeedsAppPassword,
    SignInOtherAccount,
    // The band's font, outline and speed, and the mute rules, in the settings
    FontLabel,
    FontSizeLabel,
    OutlineLabel,
    PixelsLabel,
    SpeedLabel,
    SpeedTip,
    MuteGroup,
    MuteRulesLabel,
    MuteRulesHelp,
    MuteRuleProblem,
    MuteRuleTooLong,
    // How the polling went, in the control window and the tray icon's tooltip
    PollSucceeded,
    PollFailedNetwork,
    PollFailedServer,
    PollFailedToken,
    PollFailureDetail,
    PollLastSuccess,
    // Not a text: the number of texts, for checks over the whole table.
    Count
};

// The text in the user's language (the Japanese source while no translation is installed).
QString LoadText(TextId id);
