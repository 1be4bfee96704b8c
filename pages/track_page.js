// The Map page: tracks drawn as polylines, the point that the chart, the map
// and the point grid share, and the calibration of the mainland maps.
"use strict";

var pendingPath = [];
var drawnTracks = [];
var trackRenderer = null;
var offsetLat = 0;
var offsetLng = 0;
// The shared point: a small circle above the tracks that lets the mouse through.
var focusRenderer = null;
var focusMarker = null;
// The last click on a drawn track line, until the program takes it.
var clickedTrack = null;

function initialize() {
    map = createMap("map", PAGE.mainland);
    trackRenderer = L.canvas({ padding: 0.5 });
    map.createPane("focusPane");
    map.getPane("focusPane").style.zIndex = 650;
    map.getPane("focusPane").style.pointerEvents = "none";
    focusRenderer = L.svg({ pane: "focusPane" });
    hookBodyEvents();
}

function addPoints(lat, lng) {
    pendingPath.push([lat, lng]);
}

function drawPoints(color) {
    var line = L.polyline(pendingPath, { color: color, opacity: 0.5, weight: 5, renderer: trackRenderer });
    line.addTo(map);
    line.on("click", function (event) {
        if (line.track !== undefined) {
            clickedTrack = { track: line.track, lat: event.latlng.lat, lng: event.latlng.lng };
        }
    });
    drawnTracks.push(line);
    pendingPath = [];
}

function removeTrackMap() {
    drawnTracks.forEach(function (line) { line.remove(); });
    drawnTracks = [];
    hideTrackFocus();
}

// Names the track (its row in the track list, from 0) of the lines drawn since the last naming.
function nameDrawnTrack(track) {
    drawnTracks.forEach(function (line) {
        if (line.track === undefined) {
            line.track = track;
        }
    });
}

function isTrackDrawn(track) {
    return drawnTracks.some(function (line) { return line.track === track; });
}

// Shows the shared point on a drawn track, and none when the track is not
// drawn; the map moves only to bring the point into view.
function showTrackFocus(track, lat, lng) {
    if (!isTrackDrawn(track)) {
        hideTrackFocus();
        return;
    }
    var at = L.latLng(lat, lng);
    if (focusMarker) {
        focusMarker.setLatLng(at);
    } else {
        focusMarker = L.circleMarker(at, { radius: 7, weight: 3, color: "#ffffff", fillColor: "#0050c8",
                                           fillOpacity: 1, interactive: false, renderer: focusRenderer });
        focusMarker.addTo(map);
    }
    if (!map.getBounds().contains(at)) {
        map.setView(at);
    }
}

function hideTrackFocus() {
    if (focusMarker) {
        focusMarker.remove();
        focusMarker = null;
    }
}

// The track of the last click on a drawn line, or -1; the click's position
// stays readable until the next one.
function takeClickedTrack() {
    if (clickedTrack === null) {
        return -1;
    }
    var track = clickedTrack.track;
    clickedTrack.track = -1;
    return track;
}
function clickedLat() { return clickedTrack ? clickedTrack.lat : 0; }
function clickedLng() { return clickedTrack ? clickedTrack.lng : 0; }

// Asks the calibration service for the offsets at this position; until the
// answer comes they read as pending, and an answer later than
// CALIBRATION_TIMEOUT_MS (3 s) never comes.
function caliOffset(lat, lng) {
    offsetLat = CALIBRATION_PENDING;
    offsetLng = CALIBRATION_PENDING;
    var request = new XMLHttpRequest();
    try {
        request.open("POST", calibrationAddress(lat, lng), true);
    } catch (error) {
        offsetLat = CALIBRATION_FAILED;
        return;
    }
    var timer = setTimeout(function () { request.abort(); }, CALIBRATION_TIMEOUT_MS);
    request.onload = function () {
        clearTimeout(timer);
        var answer = parseCalibration(request.responseText);
        if (answer && answer.lat !== 0 && answer.lng !== 0) {
            offsetLat = answer.lat - lat;
            offsetLng = answer.lng - lng;
        }
    };
    request.onerror = function () {
        clearTimeout(timer);
        offsetLat = CALIBRATION_FAILED;
    };
    request.send("");
}

function getOffsetLat() { return offsetLat; }
function getOffsetLng() { return offsetLng; }
