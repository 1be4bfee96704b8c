// The Plan page: up to 50 draggable markers joined by a red line, edited by
// the user and by the program.
"use strict";

var MAX_MARKERS = 50;
var DELETE_QUESTION = "Sure To Delete This Marker?";
var markers = [];
var polyline = null;
var currentIndex = 0;
var delIndex = 0;
var startIcon = null;
var blueIcon = null;
var greenIcon = null;
var offsetLat = 0;
var offsetLng = 0;
// The press going on has dragged a marker.
var markerDragged = false;
// A click on the map found the plan full; the program reads it and tells the user.
var refusedClick = false;

function initialize() {
    map = createMap("map_plan", PAGE.mainland);
    startIcon = pinIcon("icons/start.svg");
    blueIcon = pinIcon("icons/blue.svg");
    greenIcon = pinIcon("icons/green.svg");
    map.on("click", addMarkerAtClick);
    document.addEventListener("mousedown", function () { markerDragged = false; }, true);
    hookBodyEvents();
}

// Leaflet hands a click on a marker without a click handler on to the map, and
// the click that ends a fast drag goes to the map under the pointer when the
// marker had not caught up with it yet: neither is a click on the map.
function belongsToMarker(event) {
    var target = event.originalEvent ? event.originalEvent.target : null;
    return markerDragged || (target !== null && L.DomUtil.hasClass(target, "leaflet-marker-icon"));
}

function addMarkerAtClick(event) {
    if (belongsToMarker(event)) {
        return;
    }
    if (markers.length >= MAX_MARKERS) {
        refusedClick = true;
        return;
    }
    if (PAGE.calibration === "sync" && (offsetLat === 0 || markers.length === 0)) {
        calibrateSync(event.latlng.lat, event.latlng.lng);
    }
    createMarker1(new google.maps.LatLng(event.latlng.lat, event.latlng.lng));
    redrawPolyline();
}

function iconFor(index) {
    if (index === 0) {
        return startIcon;
    }
    return index === currentIndex ? greenIcon : blueIcon;
}

function createMarker1(latlng) {
    if (markers.length >= MAX_MARKERS) {
        return;
    }
    var marker = new google.maps.Marker({ position: latlng, map: map, draggable: true,
                                          icon: markers.length === 0 ? startIcon : blueIcon });
    marker.marker.on("dragstart", function () { markerDragged = true; });
    marker.marker.on("drag", redrawPolyline);
    marker.marker.on("dragend", redrawPolyline);
    marker.marker.on("dblclick", function (event) {
        L.DomEvent.stopPropagation(event);
        var index = markers.indexOf(marker);
        if (index >= 0) {
            deleteMarkerIndex(index);
        }
    });
    markers.push(marker);
    if (markers.length === 1) {
        map.setView(toLeaflet(latlng), 13, { animate: false });
    }
}

function deleteMarkerIndex(index) {
    if (index < 0 || index >= markers.length || !window.confirm(DELETE_QUESTION)) {
        return;
    }
    markers[index].setMap(null);
    markers.splice(index, 1);
    delIndex = index | 0x8000;
    if (currentIndex > index) {
        currentIndex -= 1;
    }
    if (markers.length > 0) {
        markers[0].setIcon(startIcon);
    }
    redrawPolyline();
    document.body.click();
}

function highLightMaker(index) {
    if (currentIndex < markers.length) {
        markers[currentIndex].setIcon(currentIndex === 0 ? startIcon : blueIcon);
    }
    currentIndex = index;
    if (index < markers.length) {
        map.setView(markers[index].marker.getLatLng(), 18, { animate: false });
        markers[index].setIcon(greenIcon);
    }
}

function redrawPolyline() {
    var path = markers.map(function (marker) { return marker.marker.getLatLng(); });
    if (polyline) {
        polyline.setLatLngs(path);
    } else {
        polyline = L.polyline(path, { color: "#FF0000", opacity: 0.5, weight: 5 }).addTo(map);
    }
}

function clearMarkers() {
    markers.forEach(function (marker) { marker.setMap(null); });
    markers = [];
    currentIndex = 0;
    if (polyline) {
        polyline.remove();
        polyline = null;
    }
}

function getMarkersNumber() { return markers.length; }
function getCurrentIndex() { return currentIndex; }
function getDelIndex() { return delIndex; }
function clearDelIndex() { delIndex = 0; }
function takeDelIndex() {
    var deleted = delIndex;
    delIndex = 0;
    return deleted;
}
// 1 once after a click on the map was refused because the plan was full.
function takeRefusedClick() {
    var refused = refusedClick;
    refusedClick = false;
    return refused ? 1 : 0;
}

// Marker positions; with the calibration service, in the device's coordinates.
function getMarkersLat(index) {
    return index < markers.length ? markers[index].getPosition().lat() - offsetLat : 0;
}
function getMarkersLng(index) {
    return index < markers.length ? markers[index].getPosition().lng() - offsetLng : 0;
}

// The calibration page asks and waits for the answer of the service.
function calibrateSync(lat, lng) {
    var request = new XMLHttpRequest();
    try {
        request.open("POST", calibrationAddress(lat, lng), false);
        request.send("");
    } catch (error) {
        offsetLat = CALIBRATION_FAILED;
        return;
    }
    offsetLat = 0;
    offsetLng = 0;
    if (request.status !== 200) {
        return;
    }
    var answer = parseCalibration(request.responseText);
    if (answer && answer.lat !== 0 && answer.lng !== 0) {
        offsetLat = answer.lat - lat;
        offsetLng = answer.lng - lng;
    }
}
