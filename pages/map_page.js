// What every map page shares: the Leaflet map, the small google.maps subset
// that the program's scripts use, the search box and the body events.
"use strict";

var tramorSettings = window.tramorSettings || {};
var TILE_URL = tramorSettings.tileUrl || "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
var TILE_ATTRIBUTION = tramorSettings.tileAttribution ||
    "&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> contributors";
var CALIBRATION_URL = tramorSettings.calibrationUrl || "http://calibration.invalid";
var GEOCODER_URL = tramorSettings.geocoderUrl ||
    "https://nominatim.openstreetmap.org/search?format=json&limit=5&q=";

var CALIBRATION_PENDING = 4294967295;
var CALIBRATION_FAILED = 4278190080;
// How long the calibration service may take to answer; a variable, so that the
// host (or a test) can change it.
var CALIBRATION_TIMEOUT_MS = 3000;

// The global map of the page; the program's scripts call map.setCenter and map.setZoom.
var map = null;

function toLeaflet(position) {
    if (position instanceof google.maps.LatLng) {
        return L.latLng(position.lat(), position.lng());
    }
    return L.latLng(position);
}

var google = { maps: {} };

google.maps.LatLng = function (lat, lng) {
    this.latValue = Number(lat);
    this.lngValue = Number(lng);
};
google.maps.LatLng.prototype.lat = function () { return this.latValue; };
google.maps.LatLng.prototype.lng = function () { return this.lngValue; };

// An icon of 32 x 32 pixels whose bottom centre marks the place.
function pinIcon(url) {
    return L.icon({ iconUrl: url, iconSize: [32, 32], iconAnchor: [16, 32], tooltipAnchor: [0, -28] });
}

google.maps.Marker = function (options) {
    this.marker = L.marker(toLeaflet(options.position), {
        icon: options.icon || pinIcon("icons/poi.svg"),
        draggable: !!options.draggable,
        title: options.title || ""
    });
    this.shownOn = null;
    if (options.map) {
        this.setMap(options.map);
    }
};
google.maps.Marker.prototype.setMap = function (target) {
    if (this.shownOn) {
        this.marker.remove();
    }
    this.shownOn = target || null;
    if (this.shownOn) {
        this.marker.addTo(this.shownOn);
    }
};
google.maps.Marker.prototype.setTitle = function (title) {
    this.marker.options.title = title;
    var element = this.marker.getElement();
    if (element) {
        element.title = title;
    }
};
google.maps.Marker.prototype.getTitle = function () { return this.marker.options.title; };
google.maps.Marker.prototype.setIcon = function (icon) { this.marker.setIcon(icon); };
google.maps.Marker.prototype.getPosition = function () {
    var at = this.marker.getLatLng();
    return new google.maps.LatLng(at.lat, at.lng);
};

// A map in the element, with the view of the page set: Europe, or mainland China.
function createMap(elementId, mainland) {
    var created = L.map(elementId, { scrollWheelZoom: false, preferCanvas: true });
    addBaseMaps(created);
    L.control.scale().addTo(created);
    addBackgroundNote(created);
    if (mainland) {
        created.setView([39.92, 116.46], 6);
    } else {
        created.setView([50.819, 10.371], 4);
    }
    keepViewWhileHidden(created);
    created.setCenter = function (position) {
        this.setView(toLeaflet(position), this.getZoom(), { animate: false });
    };
    addSearchBox(created);
    return created;
}

// Pixels kept free around fitted bounds: a marker's icon stands 32 px above its place.
var FIT_PADDING = 40;

// A page on a tab that is not shown has no size, and Leaflet keeps the size
// it saw: every view is set afresh from the view asked for (a centre and a
// zoom, or bounds to fit), with the size read again, and set once more
// whenever the page changes its size.
function keepViewWhileHidden(target) {
    var wanted = { center: target.getCenter(), zoom: target.getZoom() };
    var showing = false;
    var setView = target.setView;
    var fitBounds = target.fitBounds;
    // Bounds are fitted only into a map with room for them and their margin.
    var hasRoomToFit = function () {
        var size = target.getSize();
        return size.x > 2 * FIT_PADDING && size.y > 2 * FIT_PADDING;
    };
    var show = function () {
        showing = true;
        target.invalidateSize({ pan: false });
        if (!wanted.bounds) {
            setView.call(target, wanted.center, wanted.zoom, { animate: false });
        } else if (hasRoomToFit()) {
            fitBounds.call(target, wanted.bounds, wanted.options);
        }
        showing = false;
    };
    var keepShownView = function () {
        if (!showing) {
            wanted = { center: target.getCenter(), zoom: target.getZoom() };
        }
    };
    target.setView = function (center, zoom) {
        if (showing) {
            return setView.call(target, center, zoom, { animate: false });
        }
        var keptZoom = wanted.bounds ? target.getZoom() : wanted.zoom;
        wanted = { center: L.latLng(center), zoom: zoom === undefined ? keptZoom : zoom };
        show();
        return target;
    };
    target.setZoom = function (zoom) {
        if (wanted.bounds) {
            wanted = { center: target.getCenter(), zoom: zoom };
        } else {
            wanted.zoom = zoom;
        }
        show();
        return target;
    };
    target.fitBounds = function (bounds, options) {
        wanted = {
            bounds: L.latLngBounds(bounds),
            options: L.extend({ padding: [FIT_PADDING, FIT_PADDING] }, options)
        };
        show();
        return target;
    };
    target.on("dragend", keepShownView);
    target.on("zoomend", keepShownView);
    new ResizeObserver(show).observe(target.getContainer());
}

// A short note at the bottom left while the map tiles cannot be fetched, so
// that a grey map says why; it goes as soon as a tile loads. Every tile layer
// of the map is watched, also those added later.
var NO_BACKGROUND_NOTE =
    "No map background: the map tiles cannot be fetched. Cached or offline maps can be used.";

function addBackgroundNote(target) {
    var note = L.control({ position: "bottomleft" });
    note.onAdd = function () {
        var element = L.DomUtil.create("div", "background-note");
        element.id = "background-note";
        element.textContent = NO_BACKGROUND_NOTE;
        element.hidden = true;
        return element;
    };
    note.addTo(target);
    var element = note.getContainer();
    // Tiles each layer loaded since it last began loading: a failed tile
    // beside loaded ones leaves a background. A layer starts loading before
    // the map tells that it was added, so the count starts at each add.
    var loaded = new WeakMap();
    var watch = function (layer) {
        if (!(layer instanceof L.GridLayer)) {
            return;
        }
        var known = loaded.has(layer);
        loaded.set(layer, 0);
        if (known) {
            return;
        }
        layer.on("loading", function () { loaded.set(layer, 0); });
        layer.on("tileload", function () {
            loaded.set(layer, loaded.get(layer) + 1);
            element.hidden = true;
        });
        layer.on("tileerror", function () {
            if (loaded.get(layer) === 0) {
                element.hidden = false;
            }
        });
    };
    target.eachLayer(watch);
    target.on("layeradd", function (event) { watch(event.layer); });
}

// The search box at the top centre: found places are marked and shown. It
// searches quietly: without a network nothing happens.
function addSearchBox(target) {
    var panel = document.getElementById("search-panel");
    var input = document.getElementById("target");
    if (!panel || !input) {
        return;
    }
    L.DomEvent.disableClickPropagation(panel);
    var found = L.layerGroup().addTo(target);
    input.addEventListener("keydown", function (event) {
        if (event.key !== "Enter" || input.value.trim() === "") {
            return;
        }
        fetch(GEOCODER_URL + encodeURIComponent(input.value.trim()))
            .then(function (response) { return response.json(); })
            .then(function (places) {
                found.clearLayers();
                var bounds = L.latLngBounds([]);
                places.forEach(function (place) {
                    var at = L.latLng(Number(place.lat), Number(place.lon));
                    L.marker(at, { title: place.display_name || "" }).addTo(found);
                    bounds.extend(at);
                });
                if (bounds.isValid()) {
                    target.fitBounds(bounds, { maxZoom: 15 });
                }
            })
            .catch(function () {});
    });
}

// {"Lng":x,"Lat":y} as the two numbers; nothing when the text is not that.
function parseCalibration(text) {
    var parts = String(text).split(",");
    if (parts.length < 2) {
        return null;
    }
    var lng = parseFloat(parts[0].split(":")[1]);
    var lat = parseFloat(parts[1].split(":")[1]);
    return isNaN(lat) || isNaN(lng) ? null : { lat: lat, lng: lng };
}

function calibrationAddress(lat, lng) {
    return CALIBRATION_URL + "/transgps.aspx?lat=" + lat + "&lng=" + lng;
}

// Mouse down, mouse up and click anywhere on the page reach the program.
// During a call of the program they are kept and handed back with its result,
// so that they are handled before the call returns. Otherwise they are sent
// once the page has handled them: the body hears them first, before the map
// has added, moved or deleted anything, and the program reads what they did.
var tramorInCall = false;
var tramorEvents = [];
var tramorHost = null;

function reportBodyEvent(kind) {
    if (tramorInCall) {
        tramorEvents.push(kind);
        return;
    }
    setTimeout(function () {
        if (tramorHost) {
            tramorHost.bodyEvent(kind);
        }
    }, 0);
}

function hookBodyEvents() {
    ["mousedown", "mouseup", "click"].forEach(function (kind) {
        document.body.addEventListener(kind, function () { reportBodyEvent(kind); }, true);
    });
    if (window.qt && window.QWebChannel) {
        new QWebChannel(qt.webChannelTransport, function (channel) {
            tramorHost = channel.objects.host;
        });
    }
}
