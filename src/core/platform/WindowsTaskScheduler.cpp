/*
 * Manages one Windows Task Scheduler task per schedule through COM. Each public call builds its
 * own TaskService, which enters a COM apartment on the calling thread, connects to the service as
 * the current user and reports a problem string on failure; the call then opens the tasks' folder,
 * creating it only for Install. ComRef and Bstr each release their COM reference or string once,
 * when their scope ends. Install ends by calling Status, so a registration is judged by what the
 * scheduler actually kept.
 */
#include "core/platform/WindowsTaskScheduler.h"

#ifdef Q_OS_WIN

#include "core/platform/TaskDefinition.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <objbase.h>
#include <oleauto.h>
#include <taskschd.h>
#include <windows.h>

#include <utility>

namespace {

// The folder's path under the scheduler's root; Folder creates it by its bare name, so the two
// strings must agree.
const wchar_t* const TaskFolderPath = L"\\Korvelo";

// Owns one reference of a COM interface.
template <typename T> class ComRef
{
public:
    ComRef() = default;
    ~ComRef() { Reset(); }
    // Not copyable, because a copy would call Release a second time on the same reference.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* operator->() const { return m_pointer; }
    T* Get() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    // For a call that hands out a new reference.
    T** Out()
    {
        // Releases any reference already held, so reusing one ComRef for a second output call, as
        // Folder does on its retry, does not leak the first.
        Reset();
        return &m_pointer;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }

private:
    void Reset()
    {
        if (m_pointer)
            m_pointer->Release();
        m_pointer = nullptr;
    }
    T* m_pointer = nullptr;
};

class Bstr
{
public:
    // Copies exactly text.size() UTF-16 units into a new BSTR; a temporary passed to a COM call
    // lives until the end of that full expression.
    explicit Bstr(const QString& text)
        : m_text(
              SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size())))
    {
    }
    ~Bstr() { SysFreeString(m_text); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

// Takes ownership of a BSTR handed out by COM: it reads SysStringLen characters rather than
// stopping at a null, then frees the string; a null BSTR gives an empty string.
QString TakeBstr(BSTR text)
{
    const QString result =
        text ? QString::fromWCharArray(text, int(SysStringLen(text))) : QString();
    SysFreeString(text);
    return result;
}

VARIANT EmptyVariant()
{
    VARIANT value;
    VariantInit(&value);
    return value;
}

// Produces the system's text for the code with its trailing period cut, then the code as eight
// lower-case hex digits in parentheses; with no system text it gives just "error 0x" and the
// digits.
QString HresultWords(HRESULT result)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString words = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    const QString code = QStringLiteral("0x%1").arg(ulong(result), 8, 16, QLatin1Char('0'));
    if (words.endsWith(QLatin1Char('.')))
        words.chop(1);
    return words.isEmpty() ? QStringLiteral("error ") + code
                           : words + QStringLiteral(" (") + code + QLatin1Char(')');
}

// Both codes count as absent, whether the folder or the task is the part that is missing.
bool IsMissing(HRESULT result)
{
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// COM for the calling thread, for as long as it lives; a thread that has it already keeps its
// own.
class ComApartment
{
public:
    // S_FALSE (the thread was already initialised the same way) also succeeds and is balanced by
    // CoUninitialize; a thread in another apartment mode gets a failure and is left as it was.
    ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT m_result;
};

// The service, connected as the current user; problem set when it cannot be reached.
class TaskService
{
public:
    TaskService()
    {
        // Creates an in-process instance; Connect with four empty VARIANTs connects to the local
        // machine as the current user.
        HRESULT result = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_ITaskService, m_service.OutVoid());
        if (SUCCEEDED(result))
            result =
                m_service->Connect(EmptyVariant(), EmptyVariant(), EmptyVariant(), EmptyVariant());
        if (FAILED(result))
            m_problem =
                QStringLiteral("the Task Scheduler cannot be reached: ") + HresultWords(result);
    }

    const QString& Problem() const { return m_problem; }
    ITaskService* operator->() const { return m_service.Get(); }

    // The folder of our tasks; made when create is true and it is missing.
    HRESULT Folder(ComRef<ITaskFolder>& folder, bool create)
    {
        HRESULT result =
            m_service->GetFolder(Bstr(QString::fromWCharArray(TaskFolderPath)), folder.Out());
        // Any result other than a missing folder, success included, is returned as it is; without
        // create, a missing folder is returned so callers can treat it as no task.
        if (!IsMissing(result) || !create)
            return result;
        ComRef<ITaskFolder> root;
        result = m_service->GetFolder(Bstr(QStringLiteral("\\")), root.Out());
        if (FAILED(result))
            return result;
        result = root->CreateFolder(Bstr(QStringLiteral("Korvelo")), EmptyVariant(), folder.Out());
        // Made by another program in the meantime.
        if (result == HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS))
            result =
                m_service->GetFolder(Bstr(QString::fromWCharArray(TaskFolderPath)), folder.Out());
        return result;
    }

private:
    // Declared before m_service, so it is constructed first and destroyed last: the service
    // reference is released while COM is still initialised.
    ComApartment m_apartment;
    ComRef<ITaskService> m_service;
    QString m_problem;
};

// The task's XML has a calendar trigger and a program to run.
bool HoldsTriggerAndAction(const QString& xml)
{
    // Looks only at start elements; a later Command element overrides the verdict of an earlier
    // one, and an empty or blank Command counts as no action.
    QXmlStreamReader reader(xml);
    bool trigger = false;
    bool command = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("CalendarTrigger"))
            trigger = true;
        else if (reader.name() == QLatin1String("Command"))
            command = !reader.readElementText().trimmed().isEmpty();
    }
    return trigger && command;
}

TaskStatus Failure(const QString& doing, HRESULT result)
{
    TaskStatus status;
    status.problem = doing + QStringLiteral(": ") + HresultWords(result);
    return status;
}

} // namespace

TaskStatus WindowsTaskScheduler::Install(const QString& name, const TaskTiming& timing,
                                         const QString& program)
{
    TaskService service;
    if (!service.Problem().isEmpty())
        return TaskStatus{false, service.Problem(), {}};
    ComRef<ITaskFolder> folder;
    HRESULT result = service.Folder(folder, true);
    if (FAILED(result))
        return Failure(QStringLiteral("the task folder Korvelo cannot be made"), result);
    // The definition whole as the Task Scheduler's XML: every setting it has, the weekly
    // trigger included, in the form its own export writes.
    ComRef<IRegisteredTask> registered;
    // Creates the task or replaces one of the same name; the empty user and password, together
    // with an interactive token logon, run it as whoever is logged on.
    result = folder->RegisterTask(
        Bstr(name), Bstr(TaskDefinitionXml(name, timing, program, QDateTime::currentDateTime())),
        TASK_CREATE_OR_UPDATE, EmptyVariant(), EmptyVariant(), TASK_LOGON_INTERACTIVE_TOKEN,
        EmptyVariant(), registered.Out());
    if (FAILED(result))
        return Failure(QStringLiteral("the Task Scheduler did not take the task"), result);
    // Reads the task back, so a task that was accepted but kept disabled or stripped is reported
    // instead of being taken as installed.
    return Status(name);
}

bool WindowsTaskScheduler::Remove(const QString& name, QString& problem)
{
    TaskService service;
    if (!service.Problem().isEmpty()) {
        problem = service.Problem();
        return false;
    }
    ComRef<ITaskFolder> folder;
    HRESULT result = service.Folder(folder, false);
    if (SUCCEEDED(result))
        result = folder->DeleteTask(Bstr(name), 0);
    // A missing folder or task counts as removed, so removing twice succeeds.
    if (FAILED(result) && !IsMissing(result)) {
        problem = QStringLiteral("the task cannot be deleted: ") + HresultWords(result);
        return false;
    }
    return true;
}

TaskStatus WindowsTaskScheduler::Status(const QString& name)
{
    TaskService service;
    if (!service.Problem().isEmpty())
        return TaskStatus{false, service.Problem(), {}};
    ComRef<ITaskFolder> folder;
    HRESULT result = service.Folder(folder, false);
    ComRef<IRegisteredTask> task;
    if (SUCCEEDED(result))
        result = folder->GetTask(Bstr(name), task.Out());
    TaskStatus status;
    // Also reached when the folder itself is missing, because Folder returns that code without
    // creating it.
    if (IsMissing(result)) {
        status.problem = QStringLiteral("the Task Scheduler holds no task Korvelo\\%1").arg(name);
        status.remedy = QStringLiteral("Add the schedule again to hand it to the Task Scheduler.");
        return status;
    }
    if (FAILED(result))
        return Failure(QStringLiteral("the Task Scheduler cannot read the task"), result);
    VARIANT_BOOL enabled = VARIANT_FALSE;
    result = task->get_Enabled(&enabled);
    if (FAILED(result))
        return Failure(QStringLiteral("the Task Scheduler cannot read the task"), result);
    if (enabled == VARIANT_FALSE) {
        status.problem =
            QStringLiteral("the task Korvelo\\%1 is disabled in the Task Scheduler").arg(name);
        status.remedy =
            QStringLiteral("Enable it in the Task Scheduler, or add the schedule again.");
        return status;
    }
    // A task kept without what starts it or what it runs never runs (Wine's Task Scheduler
    // keeps neither).
    BSTR xml = nullptr;
    // When get_Xml fails, the || stops before TakeBstr, so the null xml is never read; otherwise
    // TakeBstr frees it whatever the check finds.
    if (FAILED(task->get_Xml(&xml)) || !HoldsTriggerAndAction(TakeBstr(xml))) {
        status.problem =
            QStringLiteral("the Task Scheduler keeps the task Korvelo\\%1 without its trigger or "
                           "its action")
                .arg(name);
        status.remedy = QStringLiteral("Add the schedule again; a Task Scheduler that still drops "
                                       "them cannot run schedules.");
        return status;
    }
    status.active = true;
    return status;
}

QString WindowsTaskScheduler::TaskXml(const QString& name)
{
    TaskService service;
    if (!service.Problem().isEmpty())
        return {};
    ComRef<ITaskFolder> folder;
    ComRef<IRegisteredTask> task;
    BSTR xml = nullptr;
    // The || stops at the first failure, so a null folder or task is never dereferenced; every
    // failure yields an empty string.
    if (FAILED(service.Folder(folder, false)) || FAILED(folder->GetTask(Bstr(name), task.Out())) ||
        FAILED(task->get_Xml(&xml)))
        return {};
    return TakeBstr(xml);
}

std::unique_ptr<SystemScheduler> MakeSystemScheduler()
{
    return std::make_unique<WindowsTaskScheduler>();
}

#endif
