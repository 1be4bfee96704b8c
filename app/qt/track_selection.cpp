#include "qt/track_selection.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <algorithm>

#include "main_form.h"
#include "qt/bindings.h"
#include "qt/track_focus.h"

namespace tramor::qt {

namespace {

QList<int> selectedTracks(const QTableView& list, const TfmMain& form) {
    QList<int> tracks;
    for (const QModelIndex& index : list.selectionModel()->selectedRows()) {
        if (form.trackWorkspace.listRowHasName(index.row() + 1)) {
            tracks << index.row();
        }
    }
    std::sort(tracks.begin(), tracks.end());
    const int shown = form.gridTrackName.row() - 1;
    if (tracks.removeOne(shown)) {
        tracks.prepend(shown);
    }
    return tracks;
}

}  // namespace

void selectSeveralTracks(QTableView& list, TfmMain& form, TrackFocus& focus) {
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A click changes the selection, then the shown track; the list's rows
    // change many times in a load. The focus hears of them once they settle.
    auto* settle = new QTimer(&list);
    settle->setSingleShot(true);
    settle->setInterval(0);
    QObject::connect(settle, &QTimer::timeout, &list,
                     [&list, &form, &focus] { focus.selectTracks(selectedTracks(list, form)); });
    QObject::connect(list.selectionModel(), &QItemSelectionModel::selectionChanged, settle,
                     [settle] { settle->start(); });
    follow(form.gridTrackName, settle, [settle] { settle->start(); });
}

}  // namespace tramor::qt
