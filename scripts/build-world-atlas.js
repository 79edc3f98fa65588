#!/usr/bin/env node
// Builds resources/world.js, the offline base map of the map page: Natural
// Earth land, country borders and coast lines (public domain) from the npm
// package world-atlas, as GeoJSON in WGS84 degrees assigned to FLOTAR_WORLD.
// Run once when the data should change; the output is committed:
//   d=$(mktemp -d) && (cd "$d" && npm install --no-save world-atlas@2 topojson-client@3)
//   NODE_PATH="$d/node_modules" node scripts/build-world-atlas.js [50m|110m] > resources/world.js
'use strict';
const path = require('path');
const topojson = require('topojson-client');

const scale = process.argv[2] || '50m';
const digits = Number(process.env.DIGITS || 3);
const world = require(path.join(require.resolve('world-atlas/package.json'), '..', `countries-${scale}.json`));

const f = 10 ** digits;
const round = (v) => Math.round(v * f) / f;

function ring(points) {
  const out = [];
  for (const p of points) {
    const q = [round(p[0]), round(p[1])];
    const last = out[out.length - 1];
    if (!last || last[0] !== q[0] || last[1] !== q[1]) out.push(q);
  }
  return out;
}

// Rings that the merge joined across the antimeridian jump by 360 degrees;
// they are unwrapped (longitudes may pass +-180) so that a fill does not run
// across the whole world. The page draws the world repeated east and west.
function unwrap(points) {
  const out = [];
  let shift = 0;
  for (let i = 0; i < points.length; i++) {
    if (i > 0) {
      const d = points[i][0] - points[i - 1][0];
      if (d > 180) shift -= 360;
      else if (d < -180) shift += 360;
    }
    out.push([points[i][0] + shift, points[i][1]]);
  }
  return out;
}

function polygons(geom) {
  const polys = geom.type === 'Polygon' ? [geom.coordinates] : geom.coordinates;
  return polys.map((p) => p.map((r) => ring(unwrap(r))).filter((r) => r.length >= 4)).filter((p) => p.length);
}

// Coast lines are cut where they run along the antimeridian (the edge of the
// data, not a coast) and where they jump across it.
function lines(geom) {
  const ls = geom.type === 'LineString' ? [geom.coordinates] : geom.coordinates;
  const out = [];
  const onEdge = (p) => Math.abs(Math.abs(p[0]) - 180) < 1e-6;
  for (const l of ls) {
    let cur = [l[0]];
    for (let i = 1; i < l.length; i++) {
      const a = l[i - 1], b = l[i];
      if ((onEdge(a) && onEdge(b)) || Math.abs(b[0] - a[0]) > 180) {
        out.push(cur);
        cur = [b];
      } else {
        cur.push(b);
      }
    }
    out.push(cur);
  }
  return out.map(ring).filter((l) => l.length >= 2);
}

const land = topojson.merge(world, world.objects.land.geometries);
const borders = topojson.mesh(world, world.objects.countries, (a, b) => a !== b);
const coast = topojson.mesh(world, world.objects.land);

const data = {
  land: { type: 'MultiPolygon', coordinates: polygons(land) },
  borders: { type: 'MultiLineString', coordinates: lines(borders) },
  coast: { type: 'MultiLineString', coordinates: lines(coast) },
};

process.stdout.write(
  `// Natural Earth 1:${scale} land, country borders and coast lines (public domain),\n` +
  '// from the npm package world-atlas; built by scripts/build-world-atlas.js.\n' +
  `var FLOTAR_WORLD = ${JSON.stringify(data)};\n`);
