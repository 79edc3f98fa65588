// The map page's own script, on top of OpenLayers 2. The base map is drawn
// without network from world.js (Natural Earth land, borders and coast lines)
// and places.js (GeoNames place names); over it lie the tiles of the map
// type's source, when the program configured one (window.FLOTAR_SOURCES,
// set before the page's scripts run), and a tile set in tiles/{z}/{x}/{y}.png
// next to the page, when there is one. A tile that is missing or cannot be
// loaded leaves the drawn world visible; no tile is waited for. The page
// provides the names the program's statements use, whichever template is
// loaded:
//  - google.maps.LatLng, google.maps.Map, google.maps.MapTypeId,
//    google.maps.TrafficLayer (mapgd.htm);
//  - OpenLayers.Layer.Yahoo with YAHOO_MAP_REG/_SAT/_HYB and
//    OpenLayers.Layer.OSM.Mapnik (mapgdl.htm);
//  - trafficInfo, getPos(address), klop.
// The map is Web-Mercator with 256-pixel tiles (zoom z: 256 * 2^z pixels
// around the world) and draws no controls, only the sources' attribution:
// the page is photographed.
(function () {
  'use strict';

  var HALF = 20037508.342789244; // pi * 6378137
  var RESOLUTIONS = [];
  for (var z = 0; z <= 20; z++) RESOLUTIONS.push(2 * HALF / 256 / Math.pow(2, z));
  var WGS84 = new OpenLayers.Projection('EPSG:4326');
  var MERCATOR = new OpenLayers.Projection('EPSG:900913');
  var MAX_LAT = 85.0511287798066;

  // Colours of the map types; names: place names and their halo.
  var STYLES = {
    road: { sea: '#aad3df', land: '#f2efe9', coast: '#6f9fb3', border: '#9e7fa6', borderDash: [4, 2],
            names: { text: '#2e2e2e', halo: 'rgba(255,255,255,0.9)', dot: '#5b5b5b' } },
    satellite: { sea: '#123552', land: '#55663a', coast: '#2b5474', border: null, names: null },
    hybrid: { sea: '#123552', land: '#55663a', coast: '#2b5474', border: '#f0dc82', borderDash: null,
              names: { text: '#ffffff', halo: 'rgba(0,0,0,0.75)', dot: '#f0dc82' } }
  };

  // The least population of a named place by zoom (the larger places come
  // first, and a name that would touch one already drawn is left out).
  var NAMES_MIN_POPULATION = [5e6, 5e6, 4e6, 2e6, 1e6, 5e5, 2e5, 1e5, 5e4, 2e4, 5e3, 1e3];
  var NAMES_MOST = 400;
  var PLACES_ATTRIBUTION = 'GeoNames (CC BY 4.0)';

  // The program's tile sources by map type: { urls: [...], attribution } or null.
  function source(type) {
    var all = window.FLOTAR_SOURCES;
    var s = all && all[type];
    return s && s.urls && s.urls.length ? s : null;
  }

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

  // The places, the larger first, as world fractions: read once.
  var places = null;
  function placesData() {
    if (places) return places;
    var lines = window.FLOTAR_PLACES ? window.FLOTAR_PLACES.split('\n') : [];
    var n = 0;
    places = { name: [], x: new Float64Array(lines.length), y: new Float64Array(lines.length),
               pop: new Float64Array(lines.length), n: 0 };
    for (var i = 0; i < lines.length; i++) {
      var f = lines[i].split('\t');
      if (f.length < 4) continue;
      var xy = fraction(f[2] / 1e4, f[1] / 1e4);
      places.name.push(f[0]);
      places.x[n] = xy[0]; places.y[n] = xy[1]; places.pop[n] = +f[3];
      n++;
    }
    places.n = n;
    return places;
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
      if (!map || !map.getCenter() || !map.getSize()) return;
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
      if (st.names) this.drawNames(ctx, W, left, top, size, map.getZoom(), st.names);
    },

    // Place names, the larger places first; a name that would touch one
    // already drawn (or its dot) or leave the map is left out, and so are
    // places too small for the zoom.
    drawNames: function (ctx, W, left, top, size, zoom, colours) {
      var P = placesData();
      var least = zoom < NAMES_MIN_POPULATION.length ? NAMES_MIN_POPULATION[zoom] : 0;
      var taken = [], pad = 3, font = '';
      ctx.textBaseline = 'middle';
      ctx.lineJoin = 'round';
      function free(b) {
        for (var j = 0; j < taken.length; j++) {
          var t = taken[j];
          if (b[0] - pad < t[2] && b[2] + pad > t[0] && b[1] - pad < t[3] && b[3] + pad > t[1]) return false;
        }
        return true;
      }
      for (var i = 0; i < P.n && taken.length < 2 * NAMES_MOST; i++) {
        if (P.pop[i] < least) break;
        var x = P.x[i] * W - left, y = P.y[i] * W - top;
        x -= Math.floor(x / W) * W; // the copy of the world east of the left edge
        if (x < 0 || x > size.w || y < 0 || y > size.h) continue;
        var f = P.pop[i] >= 1e6 ? 'bold 14px sans-serif' : P.pop[i] >= 1e5 ? 'bold 12px sans-serif'
              : P.pop[i] >= 1e4 ? '12px sans-serif' : '11px sans-serif';
        if (f !== font) { ctx.font = font = f; }
        var w = ctx.measureText(P.name[i]).width, h = 8;
        var dot = [x - 3, y - 3, x + 3, y + 3];
        if (!free(dot)) continue;
        // right of the dot, else left of it; whole, or not at all
        var label = [x + 5, y - h, x + 5 + w, y + h], tx = x + 5;
        if (!free(label) || label[2] > size.w) { label = [x - 5 - w, y - h, x - 5, y + h]; tx = x - 5 - w; }
        if (!free(label) || label[0] < 0 || label[1] < 0 || label[3] > size.h) continue;
        taken.push(dot, label);
        ctx.fillStyle = colours.dot;
        ctx.beginPath(); ctx.arc(x, y, 2.5, 0, 2 * Math.PI); ctx.fill();
        ctx.strokeStyle = colours.halo; ctx.lineWidth = 3;
        ctx.strokeText(P.name[i], tx, y);
        ctx.fillStyle = colours.text;
        ctx.fillText(P.name[i], tx, y);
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

  // A tile layer over the drawn world: exactly the tiles under the viewport,
  // each shown once it has loaded; one that fails stays hidden, and the world
  // below shows. urls: templates with ${z}, ${x}, ${y}; a tile always comes
  // from the same one of them (the cache keeps it once).
  OpenLayers.Layer.FlotarTiles = OpenLayers.Class(OpenLayers.Layer, {
    isBaseLayer: false,

    initialize: function (name, urls, options) {
      OpenLayers.Layer.prototype.initialize.apply(this, [name, options]);
      this.urls = urls;
      this.images = {};
      this.zoom = null;
    },

    moveTo: function (bounds, zoomChanged, dragging) {
      OpenLayers.Layer.prototype.moveTo.apply(this, arguments);
      this.place();
    },

    url: function (z, x, y) {
      var n = Math.pow(2, z);
      var wx = ((x % n) + n) % n;
      var t = this.urls[(wx + y) % this.urls.length];
      return t.replace('${z}', z).replace('${x}', wx).replace('${y}', y);
    },

    place: function () {
      var map = this.map;
      if (!map || !map.getCenter() || !map.getSize() || !this.getVisibility()) return;
      var size = map.getSize(), res = map.getResolution(), ext = map.getExtent(), z = map.getZoom();
      var origin = map.getLayerPxFromViewPortPx(new OpenLayers.Pixel(0, 0));
      var left = (ext.left + HALF) / res, top = (HALF - ext.top) / res; // world pixels of the viewport's corner
      var n = Math.pow(2, z);
      var x0 = Math.floor(left / 256), x1 = Math.floor((left + size.w - 1) / 256);
      var y0 = Math.max(0, Math.floor(top / 256)), y1 = Math.min(n - 1, Math.floor((top + size.h - 1) / 256));
      if (z !== this.zoom) this.clear();
      this.zoom = z;
      var keep = {};
      for (var x = x0; x <= x1; x++) {
        for (var y = y0; y <= y1; y++) {
          var key = x + '/' + y;
          keep[key] = true;
          var img = this.images[key];
          if (!img) {
            img = document.createElement('img');
            img.style.cssText = 'position:absolute;width:256px;height:256px;visibility:hidden;';
            img.onload = function () { this.style.visibility = 'visible'; };
            img.onerror = function () { this.style.visibility = 'hidden'; };
            img.src = this.url(z, x, y);
            this.images[key] = img;
            this.div.appendChild(img);
          }
          img.style.left = Math.round(origin.x + x * 256 - left) + 'px';
          img.style.top = Math.round(origin.y + y * 256 - top) + 'px';
        }
      }
      for (var k in this.images) {
        if (!keep[k]) { this.drop(this.images[k]); delete this.images[k]; }
      }
    },

    drop: function (img) {
      img.onload = img.onerror = null;
      img.removeAttribute('src'); // stops a load still running
      if (img.parentNode) img.parentNode.removeChild(img);
    },

    clear: function () {
      for (var k in this.images) this.drop(this.images[k]);
      this.images = {};
    },

    destroy: function () {
      this.clear();
      OpenLayers.Layer.prototype.destroy.apply(this, arguments);
    },

    CLASS_NAME: 'OpenLayers.Layer.FlotarTiles'
  });

  function tileLayer(name, urls) {
    return new OpenLayers.Layer.FlotarTiles(name, urls, {
      projection: MERCATOR,
      maxExtent: new OpenLayers.Bounds(-HALF, -HALF, HALF, HALF),
      resolutions: RESOLUTIONS.slice(0)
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
    this.source = null;     // the map type's tile layer, when it has a source
    this.sourceInfo = null;
    this.tiles = null;      // the program folder's tile set
    this.pending = options.center || null;
    this.attribution = document.createElement('div');
    this.attribution.style.cssText = 'position:absolute;right:0;bottom:0;z-index:1100;padding:0 3px;' +
      'font:10px sans-serif;color:#333;background:rgba(255,255,255,0.75);white-space:nowrap;pointer-events:none;';
    this.ol.viewPortDiv.appendChild(this.attribution);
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
        if (this.source) { this.ol.removeLayer(this.source); this.source.destroy(); this.source = null; }
        this.sourceInfo = layer.styleName ? source(layer.styleName()) : null;
        this.names = !!(layer.styleName && (STYLES[layer.styleName()] || STYLES.road).names);
        if (this.sourceInfo) { this.source = tileLayer('source', this.sourceInfo.urls); this.ol.addLayer(this.source); }
        if (!this.tiles) { this.tiles = tileLayer('tiles', ['tiles/${z}/${x}/${y}.png']); this.ol.addLayer(this.tiles); }
        // base, the source's tiles, the folder's tiles, then the overlays
        if (this.source) this.ol.setLayerIndex(this.source, 1);
        this.ol.setLayerIndex(this.tiles, this.source ? 2 : 1);
        this.showAttribution();
        if (this.pending) { var p = this.pending; this.pending = null; this.setCenter(p, this.zoom); }
      } else {
        this.ol.addLayer(layer);
      }
    },
    addLayers: function (layers) { for (var i = 0; i < layers.length; i++) this.addLayer(layers[i]); },

    showAttribution: function () {
      var parts = [];
      if (this.sourceInfo && this.sourceInfo.attribution) parts.push(this.sourceInfo.attribution);
      for (var i = 0; i < this.overlays.length; i++) {
        var o = this.overlays[i];
        if (o && o.attribution && parts.indexOf(o.attribution) < 0) parts.push(o.attribution);
      }
      if (this.names) parts.push(PLACES_ATTRIBUTION);
      this.attribution.textContent = parts.join(' | ');
      this.attribution.style.display = parts.length ? 'block' : 'none';
    },

    // Degrees or projected metres, by the kind of position and the base layer.
    toMap: function (pos) {
      if (pos instanceof google.maps.LatLng)
        return new OpenLayers.LonLat(pos.lng(), pos.lat()).transform(WGS84, MERCATOR);
      if (pos instanceof OpenLayers.LonLat)
        return this.degrees ? pos.clone().transform(WGS84, MERCATOR) : pos.clone();
      return null;
    },
    // A page laid out without a size (written for a browser that had none)
    // keeps the centre; the program builds it again once the browser has one.
    setCenter: function (pos, zoom) {
      if (zoom !== undefined && zoom !== null) this.zoom = +zoom;
      if (!this.ol.baseLayer || !this.ol.getSize()) { this.pending = pos; return; }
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
      this.showAttribution();
    },
    removeOverlay: function (o) {
      var i = this.overlays.indexOf(o);
      if (i >= 0) this.overlays.splice(i, 1);
      if (o && o.setMap) o.setMap(null);
      else if (o instanceof OpenLayers.Layer && o.map) this.ol.removeLayer(o);
      this.showAttribution();
    },
    // Calls f once the base map is drawn, or at once when the page has no
    // size to draw it in. Tiles are not waited for.
    whenReady: function (f) {
      var self = this;
      function check() {
        if (self.ol.baseLayer && (self.ol.getCenter() || !self.ol.getSize())) f(); else setTimeout(check, 20);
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

  // The traffic source's tiles over the map's; without a source the overlay
  // shows nothing.
  function TrafficLayer() { this.map = null; this.layer = null; this.attribution = ''; }
  TrafficLayer.prototype.setMap = function (m) {
    if (this.layer && this.map) { this.map.ol.removeLayer(this.layer); this.layer.destroy(); }
    this.layer = null;
    this.map = m;
    var s = source('traffic');
    this.attribution = s ? s.attribution || '' : '';
    if (m && s) { this.layer = tileLayer('traffic', s.urls); m.ol.addLayer(this.layer); }
  };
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

  // The page finds a typed position ("46.05, 14.51", also with ";" or a
  // blank) and answers "point(Not found);" for anything else, which the
  // program then asks its geocoder and gazetteer. The answer carries the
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
