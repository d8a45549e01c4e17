#pragma once
// Parvelle's own command ids.

constexpr int ID_ADD_NODE = 32772;
constexpr int ID_PROPERTIES = 32776;
constexpr int ID_NETWORK_BROWSE = 32777;
constexpr int ID_DUPLICATE = 32778;
constexpr int ID_ADD_TO_SCHEDULE = 32793;
constexpr int ID_RUN = 32774;
constexpr int ID_STOP = 32779;
constexpr int ID_SOLUTION_MANAGER = 32780;
constexpr int ID_LOG_FILE = 32781;
constexpr int ID_WIZARD = 32783;
constexpr int ID_HELP_PAGE = 32784;
// The recent-file entries of the File menu.
constexpr int ID_FILE_MRU_FIRST = 57616;
// The view modes of the folder page.
constexpr int ID_VIEW_SMALLICON = 59408;
constexpr int ID_VIEW_LARGEICON = 59409;
constexpr int ID_VIEW_LIST = 59410;
constexpr int ID_VIEW_DETAILS = 59411;
