// The POI page: one marker per POI, with the picture of its type.
"use strict";

var markers = [];
var POI_SYMBOLS = ["dining", "coffee", "bars", "snack_bar", "toilets", "parking_lot", "cabs", "bus",
    "truck", "rail", "airports", "ferry", "heliport", "subway", "tram", "info", "info_circle",
    "marina", "parks", "poi", "shopping", "movies", "grocery", "mechanic", "gas_stations", "salon",
    "dollar", "hospitals", "lodging", "phone", "post_office", "police", "shaded_dot",
    "homegardenbusiness", "cross_hairs", "ranger_station"];

// Each symbol is a global of its own name, as the program's scripts expect.
POI_SYMBOLS.forEach(function (name) {
    window[name] = pinIcon("icons/" + name + ".svg");
});

function initialize() {
    map = createMap("map_poi", PAGE.mainland);
}

function initialize_makers() {
    markers.forEach(function (marker) {
        if (marker) {
            marker.setMap(null);
        }
    });
    markers = [];
}

function clearMarkers() {
    initialize_makers();
}
