#pragma once
// The highlights of a map view's info tool. CHighlightDataProvider serves the landmarks of one
// highlight id as bubble symbols ("highlighted_lmks", data source 8, param 9) to the custom layer
// it makes in the view, and draws the outlines of their map objects as paths of the view (read
// from the open map, or downloaded when the map has them not). CInfoToolHighlights holds the
// operations the tool offers over its map of highlights.
//
// Everything but Process, the tile queries and the items' answers runs under the SDK lock on the
// API thread. The items never change once Init has made them, so the layers' threads read them
// freely; a contour download writes into buffers of its own, which the provider's destructor
// keeps until the download is cancelled.
#include <API/Landmark.h>
#include <API/OverlayItem.h>
#include <API/RenderSettings.h>
#include <DataProvider/BubbleSymbolDataProvider.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/MapView/HighlightContour.h>
#include <Engine/ApiImpl/MapView/HighlightedLandmark.h>
#include <Engine/ApiImpl/PathCollection.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Sphere/Layers/LayerCustomization.h>

namespace qorImpl {

class CInfoTool;
class CMapView;

class CHighlightDataProvider : public dp::CBubbleSymbolDataProvider, public ILayerCustomization {
public:
    using TSettings = qor::RenderSettings<>;
    using dp::CDataProvider::Init;

    // The labels' data source (engine services) and parameter (highlighted landmarks).
    static constexpr unsigned int kSource = 8;
    static constexpr unsigned int kParam = 9;

    enum EOptions : int {
        eShowLandmark = 1,
        eShowContour = 2,
        eGroup = 4,
        eOverlap = 8,
        eNoFading = 16,
        eIconInText = 32,
    };

    // One highlighted landmark.
    // Selecting or hovering its label hands on the landmark unchanged.
    class CItem : public dp::CBubbleSymbolDataProvider::CBubbleSymbolTile::CBubbleSymbol, public IHighlightedLandmark {
    public:
        // The label text is made here: the provider's options do not change after Init.
        CItem(const CLandmark& landmark, const CHighlightDataProvider* provider);
        ~CItem() override = default;

        pz::Vec2<int> GetPos() const override { return m_landmark.GetPosition(); }
        // The label text, valid as long as the item.
        const char16_t* GetText() const override { return m_text.GetPtr(); }
        const icon::CProtofileIcon* GetIcon() const override { return m_landmark.GetIcon().GetProtofileIcon(); }
        bool IsSelectable() const override { return true; }
        bool AllowTSOLFilter() const override { return false; }
        // 0 without Overlap, 2 with Overlap and Group, 3 with Overlap alone.
        int GetOverlapPolicy() const override;
        bool IsFading() const override;
        // Lower ids come first.
        int GetLabelPriority() const override;
        // The landmark's icon, the one the text's "%%0%%" refers to; empty without one.
        pz::vector<pz::shared_ptr<qor::IIcon>> GetIcons() const override;

        const CLandmark& GetLandmark() const override { return m_landmark; }

    private:
        CLandmark m_landmark;
        pz::StringW m_text;
        // Not owned.
        const CHighlightDataProvider* m_provider;
    };

    // A tile of items, filled once by Process.
    class TTile : public dp::CBubbleSymbolDataProvider::CBubbleSymbolTile {
    public:
        TTile(uint32 id, const CHighlightDataProvider* provider)
            : CBubbleSymbolTile(dp::TTileId(id)), m_tileId(id), m_provider(provider)
        {
        }
        uint32 GetItemsCount(uint32 access) const override { return (void)access, uint32(m_items.size()); }
        // Empty for an index beyond the items.
        pz::shared_ptr<CSymbol> GetItemAt(uint32 index, uint32 access) override;

        uint32 m_tileId;
        pz::vector<pz::shared_ptr<CItem>> m_items;
        // Not owned.
        const CHighlightDataProvider* m_provider;
    };

    // view: the tool's map view (not owned; reached only while the tool is set).
    CHighlightDataProvider(CInfoTool* tool, CMapView* view, unsigned int id);
    // Destroy's steps while the tool is set; the contour download is cancelled in any case, since
    // it writes into this provider's buffers.
    ~CHighlightDataProvider() override;
    CHighlightDataProvider(const CHighlightDataProvider&) = delete;
    CHighlightDataProvider& operator=(const CHighlightDataProvider&) = delete;

    // The tool clears it as it goes: the provider then leaves the view alone.
    void SetInfoTool(CInfoTool* tool);
    CInfoTool* GetInfoTool() const { return m_tool; }

    // Registers the provider, makes its layer (ShowLandmark, implied by Group), its items and its
    // contours (ShowContour); false when the layer cannot be made.
    bool Init(const pz::vector<pz::shared_ptr<CLandmark>>& landmarks, const TSettings& settings);
    // Whether the same landmarks (coordinates, name, icon, in order) and the same settings; never
    // while the layer it needs could not be made.
    bool IsSame(const pz::vector<pz::shared_ptr<CLandmark>>& landmarks, const TSettings& settings) const;
    // While the tool is set: cancels the contour download, takes the contour paths and the layer
    // off the view.
    void Destroy();

    // The envelope of the items' positions, with ShowContour also of their display boxes; all zero
    // without items.
    pz::Envelope<int> GetRect() const;

    unsigned int GetId() const { return m_id; }
    const TSettings& GetSettings() const { return m_settings; }
    const pz::vector<pz::shared_ptr<CItem>>& GetItems() const { return m_items; }
    long GetLayerId() const { return m_layerId; }
    // The paths drawn for the contours (a copy).
    CPathCollection::TPaths GetContourPaths() const { return m_contourPaths; }
    // What identifies the provider's contour downloads to the HTTP engine: its address.
    unsigned long GetContourRequestId() const { return reinterpret_cast<unsigned long>(this); }

    // Data provider side. Tiles deeper than level 12 answer false with their level-12 ancestor.
    bool IsTileCached(dp::TTileId id, dp::TTileId& best) override;
    dp::TTileLevel GetReduceLevel() override { return 12; }
    // Fills an empty tile with the items inside its envelope (right and bottom edges outside).
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override;
    dp::TTilePtr CreateTile(dp::TTileId id) override;

    // Layer customization side.
    // Empty once the provider is being destroyed.
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override;
    // Icon and text sizes and colours of the settings at the current view's DPI.
    void UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const override;
    using ILayerCustomization::UpdateProperties;
    pz::StringA GetType() const override { return pz::StringA("highlighted_lmks"); }
    // 6 with the icon in the text, else 8 with Group, else 4.
    int GetDataType() const override;

private:
    // A download's own buffers: the HTTP engine appends to them from its thread.
    struct TPending {
        highlight::TContourPieces pieces;
    };

    // The contour of one landmark: drawn at once when the open map holds every piece, else the
    // missing ones are downloaded.
    void ShowContour(const CLandmark& landmark);
    bool DisplayContour_Request(uint32 mapVersion, const pz::vector<uint64>& missing, uint8 kind);
    // Paths of the pieces, shown in the view; the pieces are emptied.
    bool DisplayContour_Render(highlight::TContourPieces& pieces);
    // Called on the API thread when a download ends well.
    void OnContoursDownloaded(const TPending* pending);

    CInfoTool* m_tool;
    CMapView* m_view;
    unsigned int m_id;
    long m_layerId = 0;
    TSettings m_settings;
    pz::vector<pz::shared_ptr<CItem>> m_items;
    highlight::TContourPieces m_contour;
    CPathCollection::TPaths m_contourPaths;
    pz::vector<pz::shared_ptr<TPending>> m_pending;
};

// The info tool's highlight operations over its map of highlights (the tool's members forward
// here). Ids are 16 bits on activation.
class CInfoToolHighlights {
public:
    using THighlights = pz::map<unsigned int, pz::shared_ptr<CHighlightDataProvider>>;

    CInfoToolHighlights(CInfoTool* tool, CMapView* view, THighlights& highlights)
        : m_tool(tool), m_view(view), m_highlights(highlights)
    {
    }

    // True when the highlight shows, or already showed the same; false when it could not be set up.
    bool ActivateHighlight(const qor::IList<qor::ILandmark>& items, const qor::RenderSettings<>& settings,
                           unsigned short id);
    // Each item becomes a landmark (name, store 0x18000000, icon uid as id, coordinates, icon).
    bool ActivateHighlight(const qor::IList<qor::IOverlayItem>& items, const qor::RenderSettings<>& settings,
                           unsigned short id);
    // 0, -11 for an unknown id, or the first failing append.
    int GetHighlight(qor::IList<qor::ILandmark>& out, unsigned int id) const;
    // All zero for an unknown id.
    pz::Envelope<int> GetHighlightRect(unsigned int id) const;
    // 0, or -11 for an unknown id.
    int DeactivateHighlight(unsigned int id);
    void DeactivateHighlights();
    // The index among the highlight's items of the item, or of the group label that holds it:
    // -15 without highlights or for an unknown id, -12 for an index not below the item count,
    // -11 when the group label is not among the items.
    int GetHighlightGroupItemIndex(int item, unsigned int id) const;
    // The provider of the lowest id that has one; null when none.
    const dp::CDataProvider* GetHighlightDataProvider() const;
    // The tool's destructor: no provider that outlives it reaches back to it or its view.
    void DetachAll();

    bool Activate(const pz::vector<pz::shared_ptr<CLandmark>>& landmarks, const qor::RenderSettings<>& settings,
                  unsigned short id);

private:
    CInfoTool* m_tool;
    CMapView* m_view;
    THighlights& m_highlights;
};

} // namespace qorImpl
