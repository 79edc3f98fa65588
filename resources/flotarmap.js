// The map page's own script, on top of OpenLayers 2. It needs no network:
// the base map is drawn from world.js (Natural Earth land, borders and coast
// lines), and a tile set in tiles/{z}/{x}/{y}.png next to the page, when there
// is one, is laid over it. It provides the names the program's statements
// use, whichever template is loaded:
//  - google.maps.LatLng, google.maps.Map, google.maps.MapTypeId,
//    google.maps.TrafficLayer (mapgd.htm);
//  - OpenLayers.Layer.Yahoo with YAHOO_MAP_REG/_SAT/_HYB and
//    OpenLayers.Layer.OSM.Mapnik (mapgdl.htm);
//  - trafficInfo, getPos(address), klop.
// The map is Web-Mercator with 256-pixel tiles (zoom z: 256 * 2^z pixels
// around the world) and draws no controls: the page is photographed.
(function () {
  'use strict';

  var HALF = 20037508.342789244; // pi * 6378137
  var RESOLUTIONS = [];
  for (var z = 0; z <= 20; z++) RESOLUTIONS.push(2 * HALF / 256 / Math.pow(2, z));
  var WGS84 = new OpenLayers.Projection('EPSG:4326');
  var MERCATOR = new OpenLayers.Projection('EPSG:900913');
  var MAX_LAT = 85.0511287798066;

  // Colours of the map types.
  var STYLES = {
    road: { sea: '#aad3df', land: '#f2efe9', coast: '#6f9fb3', border: '#9e7fa6', borderDash: [4, 2] },
    satellite: { sea: '#123552', land: '#55663a', coast: '#2b5474', border: null },
    hybrid: { sea: '#123552', land: '#55663a', coast: '#2b5474', border: '#f0dc82', borderDash: null }
  };

  // ---- the world drawing: degrees -> world fraction (0..1), once ----------

  function fraction(lon, lat) {
    if (lat > MAX_LAT) lat = MAX_LAT; else if (lat < -MAX_LAT) lat = -MAX_LAT;
    var s = Math.sin(lat * Math.PI / 180);
    return [(lon + 180) / 360, 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI)];
  }

  function prepareLine(points) {
    var a = new Float64Array(points.length * 2);
    var box = [Infinity, Infinity, -Infinity, -Infinity];
    for (var i = 0; i < points.length; i++) {
      var f = fraction(points[i][0], points[i][1]);
      a[2 * i] = f[0]; a[2 * i + 1] = f[1];
      if (f[0] < box[0]) box[0] = f[0];
      if (f[1] < box[1]) box[1] = f[1];
      if (f[0] > box[2]) box[2] = f[0];
      if (f[1] > box[3]) box[3] = f[1];
    }
    return { xy: a, box: box };
  }

  var world = null;
  function worldData() {
    if (world) return world;
    world = { land: [], coast: [], borders: [] };
    var src = window.FLOTAR_WORLD;
    if (!src) return world;
    var polys = src.land.coordinates;
    for (var p = 0; p < polys.length; p++) {
      var rings = [];
      for (var r = 0; r < polys[p].length; r++) rings.push(prepareLine(polys[p][r]));
      world.land.push({ rings: rings, box: rings[0].box });
    }
    var i;
    for (i = 0; i < src.coast.coordinates.length; i++) world.coast.push(prepareLine(src.coast.coordinates[i]));
    for (i = 0; i < src.borders.coordinates.length; i++) world.borders.push(prepareLine(src.borders.coordinates[i]));
    return world;
  }

  // A base layer that paints the world into one canvas over the viewport at
  // every move. Subclasses choose the style.
  OpenLayers.Layer.FlotarWorld = OpenLayers.Class(OpenLayers.Layer, {
    isBaseLayer: true,
    flotarStyle: 'road',
    // Statements give this layer's map plain degrees (OpenLayers.LonLat form).
    flotarDegrees: false,

    initialize: function (name, options) {
      OpenLayers.Layer.prototype.initialize.apply(this, [name, OpenLayers.Util.extend({
        projection: MERCATOR,
        units: 'm',
        maxExtent: new OpenLayers.Bounds(-HALF, -HALF, HALF, HALF),
        resolutions: RESOLUTIONS.slice(0),
        isBaseLayer: true
      }, options)]);
      this.canvas = document.createElement('canvas');
      this.canvas.style.position = 'absolute';
      this.div.appendChild(this.canvas);
    },

    styleName: function () { return this.flotarStyle; },

    moveTo: function (bounds, zoomChanged, dragging) {
      OpenLayers.Layer.prototype.moveTo.apply(this, arguments);
      this.paint();
    },

    paint: function () {
      var map = this.map;
      if (!map || !map.getCenter()) return;
      var size = map.getSize();
      var res = map.getResolution();
      var ext = map.getExtent();
      var origin = map.getLayerPxFromViewPortPx(new OpenLayers.Pixel(0, 0));
      var c = this.canvas;
      if (c.width !== size.w) c.width = size.w;
      if (c.height !== size.h) c.height = size.h;
      c.style.left = origin.x + 'px';
      c.style.top = origin.y + 'px';
      var ctx = c.getContext('2d');
      var st = STYLES[this.styleName()] || STYLES.road;
      ctx.fillStyle = st.sea;
      ctx.fillRect(0, 0, size.w, size.h);

      var W = 2 * HALF / res;                 // world width in pixels
      var left = (ext.left + HALF) / res;     // world pixel of the viewport's left edge
      var top = (HALF - ext.top) / res;
      var data = worldData();
      // The world repeats east and west; a few rings reach past +-180.
      var k0 = Math.floor(left / W) - 1, k1 = Math.floor((left + size.w) / W) + 1;
      for (var k = k0; k <= k1; k++) {
        var ox = k * W - left, oy = -top;
        this.drawPolygons(ctx, data.land, W, ox, oy, size, st.land);
        this.drawLines(ctx, data.coast, W, ox, oy, size, st.coast, null);
        if (st.border) this.drawLines(ctx, data.borders, W, ox, oy, size, st.border, st.borderDash);
      }
    },

    visible: function (box, W, ox, oy, size) {
      return box[2] * W + ox >= -2 && box[0] * W + ox <= size.w + 2 &&
             box[3] * W + oy >= -2 && box[1] * W + oy <= size.h + 2;
    },

    tracePath: function (ctx, xy, W, ox, oy, close) {
      ctx.moveTo(xy[0] * W + ox, xy[1] * W + oy);
      for (var i = 2; i < xy.length; i += 2) ctx.lineTo(xy[i] * W + ox, xy[i + 1] * W + oy);
      if (close) ctx.closePath();
    },

    drawPolygons: function (ctx, polys, W, ox, oy, size, colour) {
      ctx.fillStyle = colour;
      for (var p = 0; p < polys.length; p++) {
        if (!this.visible(polys[p].box, W, ox, oy, size)) continue;
        ctx.beginPath();
        for (var r = 0; r < polys[p].rings.length; r++) this.tracePath(ctx, polys[p].rings[r].xy, W, ox, oy, true);
        ctx.fill('evenodd');
      }
    },

    drawLines: function (ctx, lines, W, ox, oy, size, colour, dash) {
      ctx.strokeStyle = colour;
      ctx.lineWidth = 1;
      ctx.setLineDash(dash || []);
      ctx.beginPath();
      for (var i = 0; i < lines.length; i++)
        if (this.visible(lines[i].box, W, ox, oy, size)) this.tracePath(ctx, lines[i].xy, W, ox, oy, false);
      ctx.stroke();
      ctx.setLineDash([]);
    },

    CLASS_NAME: 'OpenLayers.Layer.FlotarWorld'
  });

  // The tile set of the program folder, laid over the drawn world; missing
  // tiles stay transparent (hidden by the page's style).
  function tileLayer() {
    return new OpenLayers.Layer.XYZ('tiles', 'tiles/${z}/${x}/${y}.png', {
      isBaseLayer: false,
      sphericalMercator: true,
      projection: MERCATOR,
      maxExtent: new OpenLayers.Bounds(-HALF, -HALF, HALF, HALF),
      resolutions: RESOLUTIONS.slice(0),
      transitionEffect: null,
      buffer: 0,
      wrapDateLine: true
    });
  }

  // ---- the layer classes of the OpenLayers template ------------------------

  window.YAHOO_MAP_REG = 'YAHOO_MAP_REG';
  window.YAHOO_MAP_SAT = 'YAHOO_MAP_SAT';
  window.YAHOO_MAP_HYB = 'YAHOO_MAP_HYB';

  OpenLayers.Layer.Yahoo = OpenLayers.Class(OpenLayers.Layer.FlotarWorld, {
    flotarDegrees: true,
    type: 'YAHOO_MAP_REG',
    styleName: function () {
      return this.type === 'YAHOO_MAP_SAT' ? 'satellite' : this.type === 'YAHOO_MAP_HYB' ? 'hybrid' : 'road';
    },
    CLASS_NAME: 'OpenLayers.Layer.Yahoo'
  });

  OpenLayers.Layer.OSM.Mapnik = OpenLayers.Class(OpenLayers.Layer.FlotarWorld, {
    CLASS_NAME: 'OpenLayers.Layer.OSM.Mapnik'
  });

  // ---- the page's map object ----------------------------------------------

  // FlotarMap(div, options): the global "map" of both templates. options:
  // zoom (before the first centre), center (a LatLng or LonLat in degrees),
  // mapTypeId (google form: chooses the base layer).
  function FlotarMap(div, options) {
    options = options || {};
    this.ol = new OpenLayers.Map(div, {
      projection: MERCATOR,
      displayProjection: WGS84,
      units: 'm',
      maxExtent: new OpenLayers.Bounds(-HALF, -HALF, HALF, HALF),
      resolutions: RESOLUTIONS.slice(0),
      controls: [],
      theme: null,
      zoomMethod: null,
      panMethod: null,
      fractionalZoom: false
    });
    this.degrees = false;
    this.zoom = options.zoom !== undefined ? +options.zoom : 13;
    this.overlays = [];
    this.tiles = null;
    this.pending = options.center || null;
    if (options.mapTypeId !== undefined) {
      var base = new OpenLayers.Layer.FlotarWorld('base', { flotarStyle: options.mapTypeId });
      this.addLayer(base);
    }
  }

  FlotarMap.prototype = {
    addLayer: function (layer) {
      if (!layer) return;
      if (layer.isBaseLayer) {
        this.degrees = !!layer.flotarDegrees;
        this.ol.addLayer(layer);
        this.ol.setBaseLayer(layer);
        if (!this.tiles) { this.tiles = tileLayer(); this.ol.addLayer(this.tiles); }
        this.ol.setLayerIndex(this.tiles, this.ol.layers.length - 1);
        if (this.pending) { var p = this.pending; this.pending = null; this.setCenter(p, this.zoom); }
      } else {
        this.ol.addLayer(layer);
      }
    },
    addLayers: function (layers) { for (var i = 0; i < layers.length; i++) this.addLayer(layers[i]); },

    // Degrees or projected metres, by the kind of position and the base layer.
    toMap: function (pos) {
      if (pos instanceof google.maps.LatLng)
        return new OpenLayers.LonLat(pos.lng(), pos.lat()).transform(WGS84, MERCATOR);
      if (pos instanceof OpenLayers.LonLat)
        return this.degrees ? pos.clone().transform(WGS84, MERCATOR) : pos.clone();
      return null;
    },
    setCenter: function (pos, zoom) {
      if (zoom !== undefined && zoom !== null) this.zoom = +zoom;
      if (!this.ol.baseLayer) { this.pending = pos; return; }
      var c = this.toMap(pos);
      if (c) this.ol.setCenter(c, this.zoom);
    },
    // No zoom change is forced on the map: a move at the same zoom only pans
    // the layers, and the zoom that the centre statement repeats changes
    // nothing (a forced one would draw the world and lay out every layer
    // again, at every poll of a map that follows a vehicle).
    setZoom: function (zoom) {
      this.zoom = +zoom;
      var c = this.ol.getCenter();
      if (c) this.ol.setCenter(c, this.zoom);
    },
    getZoom: function () { return this.ol.getZoom(); },
    getCenter: function () {
      var c = this.ol.getCenter();
      if (!c) return null;
      var d = c.clone().transform(MERCATOR, WGS84);
      return new google.maps.LatLng(d.lat, d.lon);
    },
    getProjectionObject: function () { return this.ol.getProjectionObject(); },
    addOverlay: function (o) {
      if (this.overlays.indexOf(o) < 0) this.overlays.push(o);
      if (o && o.setMap) o.setMap(this);
      else if (o instanceof OpenLayers.Layer) this.ol.addLayer(o);
    },
    removeOverlay: function (o) {
      var i = this.overlays.indexOf(o);
      if (i >= 0) this.overlays.splice(i, 1);
      if (o && o.setMap) o.setMap(null);
      else if (o instanceof OpenLayers.Layer && o.map) this.ol.removeLayer(o);
    },
    // Calls f once the base map is drawn.
    whenReady: function (f) {
      var self = this;
      function check() {
        if (self.ol.baseLayer && self.ol.getCenter()) f(); else setTimeout(check, 20);
      }
      setTimeout(check, 0);
    }
  };
  window.FlotarMap = FlotarMap;

  // ---- the google names ----------------------------------------------------

  function LatLng(lat, lng) { this.latValue = +lat; this.lngValue = +lng; }
  LatLng.prototype.lat = function () { return this.latValue; };
  LatLng.prototype.lng = function () { return this.lngValue; };
  LatLng.prototype.toString = function () { return '(' + this.latValue + ', ' + this.lngValue + ')'; };

  // Traffic needs a live service; offline the overlay shows nothing.
  function TrafficLayer() { this.map = null; }
  TrafficLayer.prototype.setMap = function (m) { this.map = m; };
  TrafficLayer.prototype.getMap = function () { return this.map; };

  window.google = window.google || {};
  window.google.maps = {
    LatLng: LatLng,
    MapTypeId: { ROADMAP: 'road', SATELLITE: 'satellite', HYBRID: 'hybrid', TERRAIN: 'road' },
    Map: FlotarMap,
    TrafficLayer: TrafficLayer
  };

  window.trafficInfo = new TrafficLayer();
  window.klop = 0;

  // ---- geocoding -----------------------------------------------------------

  function answer(text) {
    if (window.external && window.external.showURL) window.external.showURL(text);
  }

  // Offline the only address that can be found is a typed position
  // ("46.05, 14.51", also with ";" or a blank). The answer carries the
  // position between a 6-character prefix and a 2-character suffix.
  window.getPos = function (address) {
    var m = /^\s*([-+]?\d+(?:\.\d+)?)\s*[,; ]\s*([-+]?\d+(?:\.\d+)?)\s*$/.exec(String(address));
    if (m) {
      var lat = parseFloat(m[1]), lon = parseFloat(m[2]);
      if (lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180) {
        answer('point(' + lat + ',' + lon + ');');
        return;
      }
    }
    answer('point(Not found);');
  };
})();
