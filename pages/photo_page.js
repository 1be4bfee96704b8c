// The Photos page's map: the held tracks as thin lines, every placed photo
// as a marker, the photo chosen in the plan highlighted, and the place where
// a photo was taken picked with a click.
"use strict";

var photoRenderer = null;
var trackLines = [];
// The markers by plan row; rows of photos not placed have none.
var photoMarkers = [];
var highlightedRow = -1;
// The plan row of the last marker clicked, until the program takes it.
var clickedPhoto = -1;
var picking = false;
// The place clicked while picking, until the program takes it; then kept for reading.
var pickedPlace = null;
var takenPlace = null;

var PHOTO_STYLE = { radius: 6, weight: 2, color: "#ffffff", fillColor: "#d03c00", fillOpacity: 1 };
var HIGHLIGHT_STYLE = { radius: 9, weight: 3, color: "#000000", fillColor: "#ffd400", fillOpacity: 1 };

function initialize() {
    map = createMap("map_photo", PAGE.mainland);
    photoRenderer = L.canvas({ padding: 0.5 });
    map.on("click", function (event) {
        if (picking) {
            pickedPlace = event.latlng;
            stopPicking();
        }
    });
    hookBodyEvents();
}

// The tracks as a JSON array of lines, each an array of [lat, lng].
function showPhotoTracks(text) {
    trackLines.forEach(function (line) { line.remove(); });
    trackLines = JSON.parse(text).map(function (points) {
        return L.polyline(points, { color: "#0050c8", opacity: 0.7, weight: 2, interactive: false,
                                    renderer: photoRenderer }).addTo(map);
    });
}

function addPhotoMarker(entry) {
    var marker = L.circleMarker([entry[1], entry[2]], L.extend({ renderer: photoRenderer }, PHOTO_STYLE));
    marker.row = entry[0];
    // The title is the file's name: shown as text, never read as markup.
    var title = document.createElement("span");
    title.textContent = entry[3];
    marker.bindTooltip(title);
    marker.on("click", function () {
        if (!picking) {
            clickedPhoto = marker.row;
        }
    });
    marker.addTo(map);
    photoMarkers[marker.row] = marker;
}

// The placed photos as a JSON array of [row, lat, lng, title]. With a zoom
// above 0 the tracks and the markers are fitted in view, zoomed in no
// further than it; otherwise the view stays.
function showPhotoMarkers(text, fitZoom) {
    photoMarkers.forEach(function (marker) { marker.remove(); });
    photoMarkers = [];
    JSON.parse(text).forEach(addPhotoMarker);
    var shown = highlightedRow;
    highlightedRow = -1;
    markPhoto(shown);
    if (fitZoom > 0) {
        var bounds = L.latLngBounds([]);
        trackLines.forEach(function (line) { bounds.extend(line.getBounds()); });
        photoMarkers.forEach(function (marker) { bounds.extend(marker.getLatLng()); });
        if (bounds.isValid()) {
            map.fitBounds(bounds, { maxZoom: fitZoom });
        }
    }
}

function markPhoto(row) {
    if (photoMarkers[highlightedRow]) {
        photoMarkers[highlightedRow].setStyle(PHOTO_STYLE);
    }
    highlightedRow = row;
    var marker = photoMarkers[row];
    if (marker) {
        marker.setStyle(HIGHLIGHT_STYLE);
        marker.bringToFront();
    }
    return marker;
}

// Highlights the marker of the plan row (none for -1) and brings it into view.
function highlightPhoto(row) {
    var marker = markPhoto(row);
    if (marker && !map.getBounds().contains(marker.getLatLng())) {
        map.setView(marker.getLatLng());
    }
}

function takeClickedPhoto() {
    var row = clickedPhoto;
    clickedPhoto = -1;
    return row;
}

function startPlacePick() {
    picking = true;
    pickedPlace = null;
    L.DomUtil.addClass(map.getContainer(), "leaflet-crosshair");
}

function stopPicking() {
    picking = false;
    L.DomUtil.removeClass(map.getContainer(), "leaflet-crosshair");
}

function cancelPlacePick() {
    stopPicking();
    pickedPlace = null;
}

// 1 when a place was picked since the last call, which pickedLat and pickedLng then read.
function takePickedPlace() {
    takenPlace = pickedPlace;
    pickedPlace = null;
    return takenPlace ? 1 : 0;
}
function pickedLat() { return takenPlace ? takenPlace.lat : 0; }
function pickedLng() { return takenPlace ? takenPlace.lng : 0; }
