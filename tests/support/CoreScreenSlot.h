#pragma once
// qortest::CoreScreenSlot: a screen controller registered in the SDK's rendering core whose custom
// data is the test's screen, as a registered API screen leaves it, so that the engine's walks over
// screens and views find the test's objects without GL. Gone with the slot; needs the SDK registry.
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/IScreen.h>
#include <Sphere/IView.h>
#include <Sphere/MainController.h>

#include <gtest/gtest.h>

namespace qortest {

class CoreScreenSlot {
public:
    explicit CoreScreenSlot(qorImpl::CScreen* screen, unsigned int dpi = 96)
    {
        m_core = qorImpl::SDK::GetSphereRender(true).first;
        if (!m_core)
            return;
        MainController::TScreenRecord made = m_core->CreateScreen(100, 100, dpi, 1.f, nullptr, nullptr);
        m_controller = made.first;
        m_id = static_cast<unsigned int>(made.second);
        if (m_controller)
            m_controller->SetCustomData(screen);
    }
    ~CoreScreenSlot()
    {
        m_controller.reset();
        if (m_core)
            m_core->DeleteScreen(m_id);
    }
    CoreScreenSlot(const CoreScreenSlot&) = delete;
    CoreScreenSlot& operator=(const CoreScreenSlot&) = delete;

    bool Ok() const { return static_cast<bool>(m_controller); }
    // A simple view of the whole surface owned by canvas (may be null: a view of nobody).
    void AddView(qorImpl::CCanvas* canvas)
    {
        ASSERT_TRUE(m_controller);
        pz::shared_ptr<IView> view = m_controller->CreateView(0.f, 0.f, 1.f, 1.f, 1).first;
        ASSERT_TRUE(view);
        view->SetCustomData(canvas, nullptr);
    }

private:
    pz::shared_ptr<MainController> m_core;
    pz::shared_ptr<::IScreen> m_controller;
    unsigned int m_id = 0;
};

} // namespace qortest
