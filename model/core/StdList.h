#pragma once
// The owning list template every collection of the system is built on: a list of element pointers
// with a name (row sets keep their last error text in it) and an owns-elements flag.

#include <concepts>
#include <list>
#include <string>
#include <type_traits>

template <class T, class TPtr = T*>
class CStdList {
public:
    using Container = std::list<TPtr>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;

    CStdList() = default;
    CStdList(const CStdList&) = delete;
    CStdList& operator=(const CStdList&) = delete;

    virtual ~CStdList()
    {
        if (m_bOwnsElements)
            DeleteAll();
    }

    // Takes the other list's name and replaces the own elements by copies made with T's copy
    // constructor. Lists whose elements cannot be copied that way (node lists share children)
    // simply do not have it.
    void CopyFrom(const CStdList& other)
        requires std::copy_constructible<T>
    {
        if (&other == this)
            return;
        m_strName = other.m_strName;
        DeleteAll();
        for (TPtr element : other.m_list)
            m_list.push_back(element ? new T(*element) : nullptr);
    }

    virtual TPtr CreateElement()
    {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            return new T();
        else
            return nullptr;
    }

    // Deletes every element through its virtual destructor, whatever the owns flag says.
    void DeleteAll()
    {
        Container elements;
        elements.swap(m_list);
        for (TPtr element : elements)
            delete element;
    }

    // Unlinks the first entry holding the pointer; the element itself is not deleted.
    void Remove(TPtr element)
    {
        if (!element)
            return;
        for (auto it = m_list.begin(); it != m_list.end(); ++it) {
            if (*it == element) {
                m_list.erase(it);
                return;
            }
        }
    }

    void AddTail(TPtr element) { m_list.push_back(element); }

    bool IsEmpty() const { return m_list.empty(); }
    size_t GetCount() const { return m_list.size(); }
    TPtr GetHead() const { return m_list.empty() ? nullptr : m_list.front(); }
    TPtr GetTail() const { return m_list.empty() ? nullptr : m_list.back(); }

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    bool OwnsElements() const { return m_bOwnsElements; }
    void SetOwnsElements(bool owns) { m_bOwnsElements = owns; }

    iterator begin() { return m_list.begin(); }
    iterator end() { return m_list.end(); }
    const_iterator begin() const { return m_list.begin(); }
    const_iterator end() const { return m_list.end(); }

    Container& GetList() { return m_list; }
    const Container& GetList() const { return m_list; }

protected:
    Container m_list;
    std::string m_strName;
    bool m_bOwnsElements = true;
};
