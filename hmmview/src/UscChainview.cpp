/*
 * Wraps a ChainviewModel for a host: it forwards each host call to the model, refuses some while
 * the model is busy, and keeps the window title in step with the model's caption. The window is
 * built on first use and reads the model it is given. ShowChainview can run a nested event loop
 * that blocks the caller until that window is hidden.
 */
#include "hmmview/UscChainview.h"

#include <QEventLoop>

#include "hmmview/ChainviewWindow.h"
#include "platform/ModalWindows.h"
#include "platform/ScreenFit.h"

#include <optional>

namespace talvor::hmmview {

UscChainview::UscChainview(TwipScale scale)
    : m_scale(scale)
    , m_model(std::make_unique<ChainviewModel>(m_clock, m_pump))
{
}

UscChainview::~UscChainview()
{
    // The explicit reset destroys the window, which holds a reference to the model, before m_model
    // goes, whatever order the members are declared in.
    m_model->stopAnimation();
    m_window.reset();
}

ChainviewWindow& UscChainview::window()
{
    // Built once, on first use; later calls return the same window.
    if (!m_window) {
        m_window = std::make_unique<ChainviewWindow>(*m_model, m_scale);
        // In the middle of the screen, whole on it: the panes follow the
        // window's size.
        platform::centreOnScreen(*m_window);
    }
    return *m_window;
}

ControlResult UscChainview::SetAppPath(const std::string& a_path)
{
    // While the model is busy the call is refused with the model's own reason, and the path is
    // left unchanged.
    if (m_model->busy())
        return ControlResult::failure(m_model->busyReason());
    m_model->SetAppPath(a_path);
    return ControlResult::success();
}

ControlResult UscChainview::ShowChainview(std::int32_t modal)
{
    ChainviewWindow& w = window();
    w.setWindowTitle(QString::fromStdString(m_model->caption()));
    if (w.isVisible()) {
        // Already shown (perhaps by a modal call further up): raised, never entered twice.
        w.raise();
        w.activateWindow();
        return ControlResult::success();
    }
    // Shown modally, it belongs to the window it opens over, which never
    // comes in front of it.
    std::optional<platform::ModalWindow> owned;
    // Only 1 means modal; any other value shows the window and returns at once.
    if (modal == 1)
        owned.emplace(&w);
    w.show();
    w.raise();
    if (modal == 1) {
        QEventLoop loop;
        w.setHiddenListener([&loop] { loop.quit(); });
        // If the window was hidden during show(), nothing would ever call quit, so the loop is
        // entered only while it is still visible.
        if (w.isVisible())
            loop.exec();
        // The listener captures the local loop, so it is removed before the loop goes out of
        // scope.
        if (m_window)
            m_window->setHiddenListener(nullptr);
    }
    return ControlResult::success();
}

ControlResult UscChainview::LoadMode(std::int32_t pMode, const std::string& vName, const std::string& vStringName,
                                     const std::string& lName, const std::string& wParh)
{
    const ControlResult r = m_model->LoadMode(pMode, vName, vStringName, lName, wParh);
    // The title is refreshed only after a successful load, and only if the window already exists.
    if (r && m_window)
        m_window->setWindowTitle(QString::fromStdString(m_model->caption()));
    return r;
}

ControlResult UscChainview::PutWordData(std::int32_t i, std::span<const float> v, std::span<const std::int16_t> s,
                                        std::int32_t nFrames, std::string& name, std::int32_t& result)
{
    return m_model->PutWordData(i, v, s, nFrames, name, result);
}

ControlResult UscChainview::SetPruneTreshold(std::int32_t x)
{
    if (m_model->busy())
        return ControlResult::failure(m_model->busyReason());
    m_model->SetPruneTreshold(x);
    return ControlResult::success();
}

ControlResult UscChainview::GetResultByOrder(std::int32_t order, std::int32_t& result)
{
    // Set first, so that a refused position also leaves -1.
    result = -1;
    if (order < 0 || order > kMaxOrder)
        return ControlResult::failure("Result position " + std::to_string(order) + " is outside 0 to " +
                                      std::to_string(kMaxOrder) + ".");
    result = m_model->GetResultByOrder(order);
    return ControlResult::success();
}

ControlResult UscChainview::GetModelVocabularyIndex(std::int32_t modelIndex, std::int32_t& vocabularyIndex)
{
    vocabularyIndex = m_model->GetModelVocabularyIndex(modelIndex);
    // A model that exists but has no vocabulary index still succeeds with -1; only an index
    // outside 0 to modelCount()-1 fails.
    if (vocabularyIndex < 0 && (modelIndex < 0 || modelIndex >= m_model->modelCount()))
        return ControlResult::failure("There is no model " + std::to_string(modelIndex) + ".");
    return ControlResult::success();
}

}  // namespace talvor::hmmview
