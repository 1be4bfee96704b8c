// The base maps of a page: the program's online maps and its offline map,
// one shown at a time, chosen in a layers control at the top right. The
// program tells every page the maps it offers and the one chosen.
"use strict";

// Outside the program a page has the one map of its own defaults.
function offeredBaseMaps(settings) {
    if (settings && settings.maps && settings.maps.length > 0) {
        return settings;
    }
    return {
        chosen: "osm",
        maps: [{
            id: "osm",
            name: "OpenStreetMap",
            url: TILE_URL,
            attribution: TILE_ATTRIBUTION,
            maxNativeZoom: 19
        }]
    };
}

// Every layer has the map's whole zoom range; beyond a server's or a file's
// deepest level its tiles are shown enlarged.
function baseMapLayer(entry) {
    var options = {
        attribution: entry.attribution,
        maxZoom: 19,
        maxNativeZoom: entry.maxNativeZoom,
        baseMapId: entry.id
    };
    if (entry.bounds) {
        options.bounds = L.latLngBounds(entry.bounds);
    }
    return L.tileLayer(entry.url, options);
}

function rebuildBaseMaps(target, offered) {
    var state = target.baseMaps;
    if (state.control) {
        state.control.remove();
    }
    if (state.shown) {
        state.shown.remove();
        state.shown = null;
    }
    state.layers = {};
    var named = {};
    offered.maps.forEach(function (entry) {
        state.layers[entry.id] = baseMapLayer(entry);
        named[entry.name] = state.layers[entry.id];
    });
    state.control = offered.maps.length > 1 ? L.control.layers(named).addTo(target) : null;
    state.offered = JSON.stringify(offered.maps);
}

function useBaseMaps(target, settings) {
    var offered = offeredBaseMaps(settings);
    var state = target.baseMaps;
    if (state.offered !== JSON.stringify(offered.maps)) {
        rebuildBaseMaps(target, offered);
    }
    var wanted = state.layers[offered.chosen] || state.layers[offered.maps[0].id];
    if (wanted === state.shown) {
        return;
    }
    state.changing = true;
    if (state.shown) {
        state.shown.remove();
    }
    wanted.addTo(target);
    state.shown = wanted;
    state.changing = false;
}

// The page's base maps as the program's settings give them; a map the user
// chooses is reported to the program, which shows it on every page.
function addBaseMaps(target) {
    target.baseMaps = { layers: {}, control: null, shown: null, offered: "", changing: false };
    target.on("baselayerchange", function (event) {
        var state = target.baseMaps;
        if (state.changing) {
            return;
        }
        state.shown = event.layer;
        // Through the tile scheme, which every page reaches from its start.
        new Image().src = "tramortile:choose/" + event.layer.options.baseMapId;
    });
    useBaseMaps(target, tramorSettings);
}

// Called by the program when the maps offered or the one chosen change.
function showBaseMaps(settings) {
    if (map && map.baseMaps) {
        useBaseMaps(map, settings);
    }
}
