#pragma once
// The pages the views put in their page sets, by page id. Each page's part of the program fills
// its line at start-up; until then the view shows the empty default page under that id, so the
// page switches of the views work from the first start.

#include <functional>

class CMFCPageDlg;
class CZemDoc;
class QWidget;

using PageFactory = std::function<CMFCPageDlg*(CZemDoc* document, QWidget* parent)>;

// Page ids of the views.
constexpr int kPageDefault = 1;
constexpr int kPageTransactions = 2;
constexpr int kPageFtpSite = 3;
constexpr int kPageFolder = 4;
constexpr int kPageSolutionTree = 5;

// Sets (or, with an empty function, clears) the factory of a page id.
void SetViewPage(int pageId, PageFactory factory);
// The page for the id: its factory's, else an empty default page.
CMFCPageDlg* MakeViewPage(int pageId, CZemDoc* document, QWidget* parent);
