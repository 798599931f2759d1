/*
 * Defines the settings and lists shared by the whole program; every list starts empty.
 */
#include "common/settings.h"

TSettings Settings;

TSortedStrings SkipFileList, IgnorePacketList, DisableRepackList, FakeUueAreaList, PktPathList,
    AreaList, PktExtensionsList, TwitSubjList, TwitNameList, TwitAddressList, CutWordList,
    DisableAutoCreateList, IgnoreNetmailList;
// Insertion order matters in ResultDirList, where the first matching rule decides.
std::vector<std::unique_ptr<TResultRule>> ResultRulesList, ResultDirList;
std::vector<std::unique_ptr<TTicAreaPair>> TicAreaNameList;
