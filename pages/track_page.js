// The Map page: tracks drawn as polylines, and the calibration of the mainland maps.
"use strict";

var pendingPath = [];
var drawnTracks = [];
var trackRenderer = null;
var offsetLat = 0;
var offsetLng = 0;

function initialize() {
    map = createMap("map", PAGE.mainland);
    trackRenderer = L.canvas({ padding: 0.5 });
}

function addPoints(lat, lng) {
    pendingPath.push([lat, lng]);
}

function drawPoints(color) {
    var line = L.polyline(pendingPath, { color: color, opacity: 0.5, weight: 5, renderer: trackRenderer });
    line.addTo(map);
    drawnTracks.push(line);
    pendingPath = [];
}

function removeTrackMap() {
    drawnTracks.forEach(function (line) { line.remove(); });
    drawnTracks = [];
}

// Asks the calibration service for the offsets at this position; until the
// answer comes they read as pending, and an answer later than 3 s never comes.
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
    var timer = setTimeout(function () { request.abort(); }, 3000);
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
