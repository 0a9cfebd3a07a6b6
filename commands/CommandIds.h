#pragma once

#include <cstdint>

// The command ids that the command code itself names. Menus, toolbars and
// hot keys carry the others as data.

// The prefix keys of two-stroke combinations belong to command 0, which does
// nothing.
constexpr int32_t kCmdNoAction = 0;

constexpr int32_t kCmdNewDocument = 100;
constexpr int32_t kCmdSave = 180;
constexpr int32_t kCmdSaveAll = 220;
constexpr int32_t kCmdPreview = 290;
constexpr int32_t kCmdExit = 360;
constexpr int32_t kCmdFactorySettings = 647;
constexpr int32_t kCmdWordCount = 600;
constexpr int32_t kCmdInstallTo = 660;
constexpr int32_t kCmdMouseModeBase = 700; // + mouse mode 0 to 6
constexpr int32_t kCmdHighlightMode = 704;
constexpr int32_t kCmdFontColorMode = 705;
constexpr int32_t kCmdPickFormat = 706;
constexpr int32_t kCmdMagnifierOrViruDodo = 750;
constexpr int32_t kCmdShowNextMisspelling = 845;
constexpr int32_t kCmdHotKeys = 642;
constexpr int32_t kCmdFavoritesList = 1250;
constexpr int32_t kCmdFavoritesListEntry = 1251;
constexpr int32_t kCmdRecentList = 1300;
constexpr int32_t kCmdRecentListEntry = 1301;
// The document project commands: new, open, save, save as, close.
constexpr int32_t kCmdNewProject = 1311;
constexpr int32_t kCmdOpenProject = 1312;
constexpr int32_t kCmdSaveProject = 1313;
constexpr int32_t kCmdSaveProjectAs = 1314;
constexpr int32_t kCmdCloseProject = 1315;

constexpr int32_t kCmdDelete = 3200;
constexpr int32_t kCmdCopy = 3340;
constexpr int32_t kCmdPaste = 3360;
constexpr int32_t kCmdCut = 3420;
constexpr int32_t kCmdToggleInsert = 3720;
constexpr int32_t kCmdPreviousBrowseObject = 4225;
constexpr int32_t kCmdNextBrowseObject = 4226;
constexpr int32_t kCmdSelectBrowseObject = 4227;
constexpr int32_t kCmdNewBookmark = 4531;

constexpr int32_t kCmdZoomList = 6160;
constexpr int32_t kCmdSwitchToolbars = 6263;
constexpr int32_t kCmdFullScreen = 7000;
constexpr int32_t kCmdShowRezudiDude = 6400;
constexpr int32_t kCmdDraftView = 8100;
constexpr int32_t kCmdPrintLayoutView = 8101;
constexpr int32_t kCmdStyleList = 9060;
constexpr int32_t kCmdPromoteListItem = 9340;
constexpr int32_t kCmdDemoteListItem = 9341;
constexpr int32_t kCmdFontList = 12060;
constexpr int32_t kCmdFontSizeList = 12080;
constexpr int32_t kCmdLanguage = 12440;
constexpr int32_t kCmdApplyHighlight = 12500;
constexpr int32_t kCmdApplyFontColor = 12520;
constexpr int32_t kCmdPaletteFormatBrush = 15830;

constexpr int32_t kCmdWindowList = 90300;
constexpr int32_t kCmdWindowListEntry = 90301;
constexpr int32_t kCmdSideBySide = 90400;

// Value commands, run with a value.
constexpr int32_t kCmdValueFirst = 200000;
constexpr int32_t kCmdValueLast = 214999;
constexpr int32_t kCmdAddToFavorites = 200600;
constexpr int32_t kCmdOpenLinkValue = 202500;
constexpr int32_t kCmdPasteInFormat = 203500;
constexpr int32_t kCmdGoToValue = 203600; // the value: 0 page, 1 section, 3 line
constexpr int32_t kCmdConvertLayoutValue = 204000;
constexpr int32_t kCmdInsertPicturesValue = 204500;
constexpr int32_t kCmdZoomValue = 206100;
constexpr int32_t kCmdZoomStepValue = 206200;
constexpr int32_t kCmdStyleValue = 209050;
constexpr int32_t kCmdTabStopsValue = 209100;
constexpr int32_t kCmdOutlineLevelValue = 209150;
constexpr int32_t kCmdFontValue = 212100;
constexpr int32_t kCmdFontSizeValue = 212200;
constexpr int32_t kCmdFontColorValue = 212300;
constexpr int32_t kCmdUnderlineValue = 212400;
constexpr int32_t kCmdUnderlineColorValue = 212500;

// The toolbars' overflow button.
constexpr int32_t kCmdMoreButtons = 2000000000;

// System-wide hot key of the stop request, not a command.
constexpr int32_t kEscapeHotKeyId = 50;
