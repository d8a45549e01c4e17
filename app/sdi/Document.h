#pragma once
// The document of a single-document program: its file's path and title, the modified flag, and
// the views that show it, which UpdateAllViews reaches with a change code.

#include "ui/commands/CommandTarget.h"

#include <QPointer>

#include <functional>

#include <string>
#include <vector>

class CObj;
class CView;
class CRecentFileList;

class CDocument : public quillon::CCommandTarget {
public:
    CDocument();
    // Leaves every view without a document.
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Empties the document for a new one; FALSE stops the new document.
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const std::string& path);
    // The document ends: its contents go.
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    // Asks to keep unsaved changes; FALSE keeps the document as it is (the caller stops).
    virtual bool SaveModified();
    virtual bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path, names the document after the file's title and adds the file to the recent
    // file list.
    void SetPathName(const std::string& path, bool addToRecent = true);
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title);

    void AddView(CView* view);
    void RemoveView(CView* view);
    std::vector<CView*> GetViews() const;
    // Every view but the sender gets the hint and the object.
    void UpdateAllViews(CView* sender, int hint = 0, CObj* hintObject = nullptr);

    void SetRecentFileList(CRecentFileList* list) { m_pRecentFiles = list; }
    // Called when the title changes (the frame shows it).
    void SetTitleListener(std::function<void()> listener) { m_titleChanged = std::move(listener); }

private:
    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;
    std::vector<QPointer<CView>> m_views;
    CRecentFileList* m_pRecentFiles = nullptr;
    std::function<void()> m_titleChanged;
};
