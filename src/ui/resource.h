// SPDX-License-Identifier: MIT
#pragma once

// Numbers of the windows that are named, their controls and the tray menu's commands. Every
// control's objectName is "id" followed by its number (see CDialogLayout::ObjectName in
// DialogLayout.h).

// Windows
inline constexpr int IDD_CORVANE_DIALOG = 102;
inline constexpr int IDD_LOGIN_DIALOG = 130;
inline constexpr int IDD_SERVER_DIALOG = 135;
inline constexpr int IDD_RECENT_DIALOG = 140;

// Tray menu's commands
inline constexpr int ID_TRAY_SHOW = 32773;
inline constexpr int ID_TRAY_EXIT = 32774;
inline constexpr int ID_TRAY_RECENT = 32785;
inline constexpr int ID_TRAY_PAUSE_BAND = 32780;
inline constexpr int ID_TRAY_HIDE_BAND = 32781;

// Buttons every dialog shares
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// Controls without a number of their own (labels, group boxes) get no objectName.
inline constexpr int IDC_STATIC = -1;

// Control window (130)
inline constexpr int IDC_START = 1000;
inline constexpr int IDC_STOP = 1004;
inline constexpr int IDC_SETTING = 1005;
inline constexpr int IDC_SCREEN_NAME = 1006;
inline constexpr int IDC_AUTHORIZE = 1007;
inline constexpr int IDC_SERVER = 1008;
inline constexpr int IDC_FORGET = 1009;
inline constexpr int IDC_RECENT = 1020;
inline constexpr int IDC_POLL_HEALTH = 1025;
inline constexpr int IDC_PAUSE_BAND = 1010;
inline constexpr int IDC_HIDE_BAND = 1011;

// PIN dialog
inline constexpr int IDC_PASTE = 1000;
inline constexpr int IDC_PIN = 1002;
inline constexpr int IDC_AUTHORIZE_URL = 1009;
inline constexpr int IDC_COPY = 1010;
inline constexpr int IDC_TYPE_CODE = 1011;

// Settings dialog
inline constexpr int IDC_INSERT_COLOR = 1000;
inline constexpr int IDC_TIMELINES = 1011;
inline constexpr int IDC_VERT_POS = 1012;
inline constexpr int IDC_VERT_POS_SPIN = 1013;
inline constexpr int IDC_KEYWORD_COLORS = 1014;
inline constexpr int IDC_SCREEN = 1015;
inline constexpr int IDC_FONT_FAMILY = 1016;
inline constexpr int IDC_FONT_SIZE = 1017;
inline constexpr int IDC_FONT_SIZE_SPIN = 1018;
inline constexpr int IDC_OUTLINE = 1019;
inline constexpr int IDC_OUTLINE_SPIN = 1020;
inline constexpr int IDC_SPEED = 1021;
inline constexpr int IDC_MUTE_RULES = 1022;
inline constexpr int IDC_MUTE_HELP = 1023;
inline constexpr int IDC_PAUSE_KEY = 1030;
inline constexpr int IDC_HIDE_KEY = 1031;
inline constexpr int IDC_AUTOSTART = 1032;

// Server settings dialog (135)
inline constexpr int IDC_API_BASE = 1000;
inline constexpr int IDC_API_VERSION = 1001;
inline constexpr int IDC_CONSUMER_KEY = 1002;
inline constexpr int IDC_CONSUMER_SECRET = 1003;
inline constexpr int IDC_SERVER_ADDRESS = 1004;
inline constexpr int IDC_SERVER_KIND = 1005;
inline constexpr int IDC_BLUESKY = 1006;
inline constexpr int IDC_HANDLE = 1007;
inline constexpr int IDC_APP_PASSWORD = 1008;
inline constexpr int IDC_ENTRYWAY = 1009;

// Recent posts window (140)
inline constexpr int IDC_RECENT_FILTER = 1100;
inline constexpr int IDC_RECENT_LIST = 1101;
inline constexpr int IDC_RECENT_OPEN = 1102;
inline constexpr int IDC_RECENT_COPY = 1103;

// Event number of a worker's completion message to its dialog, and of the tray's callback
inline constexpr unsigned int WM_WORKER_NOTIFY = 0x8001;
