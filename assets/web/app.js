// The phone page: what plays, what is up next, search as you type, browse, requests and the
// staff's tools. Every text from the jukebox is set as text, never as markup.
'use strict';

const $ = (id) => document.getElementById(id);
const POLL_MS = 2000;
const TYPE_PAUSE_MS = 150;

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

function say(text) {
  $('message').textContent = text;
}

async function call(path, body) {
  const options = body === undefined ? {} : {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  };
  const response = await fetch(path, options);
  let data = {};
  try { data = await response.json(); } catch (e) { data = {}; }
  return { ok: response.ok, status: response.status, data };
}

// ---- Now playing and up next ---------------------------------------------------------------

let shownCover = null;

async function refreshNow() {
  const { ok, data } = await call('/api/now');
  if (!ok) return;
  $('now-title').textContent = data.title || '';
  $('now-artist').textContent = data.artist || '';
  const cover = $('now-cover');
  if (data.cover !== shownCover) {
    shownCover = data.cover;
    if (data.cover) {
      cover.hidden = false;
      cover.src = data.cover;
    } else {
      cover.hidden = true;
      cover.removeAttribute('src');
    }
  }
}

async function refreshQueue() {
  const { ok, data } = await call('/api/queue');
  if (!ok) return;
  const list = $('queue');
  list.replaceChildren();
  for (const item of data.queue) {
    const li = el('li', 'queued' + (item.mine ? ' mine' : ''));
    if (item.id !== null) li.dataset.id = item.id;
    li.append(el('span', 'place', item.place));
    const text = el('div', 'text');
    text.append(el('div', 'title', item.title), el('div', 'sub', item.artist));
    li.append(text);
    if (staff) {
      const remove = el('button', 'remove', 'Remove');
      remove.type = 'button';
      remove.addEventListener('click', () => staffCall('remove', { place: item.place }));
      li.append(remove);
    }
    list.append(li);
  }
  if (data.queue.length === 0) list.append(el('li', 'empty', 'Nothing waiting'));
  const counts = [];
  if (data.credits !== null) counts.push('credits: ' + data.credits);
  if (data.guestCredits !== null) counts.push('your songs left: ' + data.guestCredits);
  $('counts').textContent = counts.length ? '(' + counts.join(', ') + ')' : '';
  $('staff').hidden = !data.staff;
}

function refresh() {
  refreshNow().catch(() => {});
  refreshQueue().catch(() => {});
}

// ---- Songs, search and browse ----------------------------------------------------------------

function songItem(song) {
  const li = el('li', 'result');
  li.dataset.id = song.id;
  const text = el('div', 'text');
  const sub = [song.artist, song.album].filter(Boolean).join(' \u00b7 ');
  text.append(el('div', 'title', song.title), el('div', 'sub', sub));
  if (song.number !== null) li.append(el('span', 'place', song.number));
  li.append(text);
  const button = el('button', 'request', 'Request');
  button.type = 'button';
  button.addEventListener('click', () => request(song));
  li.append(button);
  return li;
}

function showSongs(songs) {
  const list = $('results');
  list.replaceChildren(...songs.map(songItem));
  if (songs.length === 0) list.append(el('li', 'empty', 'No songs found'));
}

let typed = 0;
let typeTimer = null;

$('search').addEventListener('input', () => {
  clearTimeout(typeTimer);
  typeTimer = setTimeout(async () => {
    const text = $('search').value.trim();
    const asked = ++typed;
    $('path').replaceChildren();
    if (!text) {
      $('results').replaceChildren();
      return;
    }
    const { ok, data } = await call('/api/search?q=' + encodeURIComponent(text) + '&limit=30');
    if (asked !== typed) return; // a later search has been asked for
    if (ok) showSongs(data.songs);
    else say(data.error || 'Search failed');
  }, TYPE_PAUSE_MS);
});

function folderItem(label, sub, open) {
  const li = el('li', 'folder');
  const text = el('div', 'text');
  text.append(el('div', 'title', label), el('div', 'sub', sub));
  li.append(text);
  li.addEventListener('click', open);
  return li;
}

function showPath(steps) {
  const nav = $('path');
  nav.replaceChildren();
  steps.forEach((step, i) => {
    if (i > 0) nav.append(document.createTextNode(' \u203a '));
    const b = el('button', '', step.label);
    b.type = 'button';
    b.addEventListener('click', step.open);
    nav.append(b);
  });
}

async function browseArtists() {
  typed++;
  $('search').value = '';
  const { ok, data } = await call('/api/artists');
  if (!ok) return;
  showPath([{ label: 'Artists', open: browseArtists }]);
  $('results').replaceChildren(...data.artists.map((a) =>
    folderItem(a.name, a.songs + ' songs', () => browseAlbums(a.name))));
}

async function browseAlbums(artist) {
  const { ok, data } = await call('/api/albums?artist=' + encodeURIComponent(artist));
  if (!ok) return;
  showPath([{ label: 'Artists', open: browseArtists }, { label: artist, open: () => browseAlbums(artist) }]);
  $('results').replaceChildren(...data.albums.map((a) =>
    folderItem(a.name, (a.year ? a.year + ' \u00b7 ' : '') + a.songs + ' songs',
      () => browseSongs(artist, a.name))));
}

async function browseSongs(artist, album) {
  const { ok, data } = await call('/api/songs?artist=' + encodeURIComponent(artist) +
    '&album=' + encodeURIComponent(album));
  if (!ok) return;
  showPath([{ label: 'Artists', open: browseArtists },
    { label: artist, open: () => browseAlbums(artist) }, { label: album, open: () => browseSongs(artist, album) }]);
  showSongs(data.songs);
}

$('browse').addEventListener('click', browseArtists);

async function request(song) {
  const { ok, data } = await call('/api/request', { id: song.id });
  if (ok) say(data.result === 'Queued' ? 'Queued (' + data.place + ')' : data.result);
  else say(data.error || 'Not queued');
  refresh();
}

// ---- Staff ---------------------------------------------------------------------------------

let staff = false;

async function staffCall(verb, body) {
  const { ok, data } = await call('/api/staff/' + verb, body || {});
  if (ok) say(data.result || (data.credits !== undefined ? 'Credits: ' + data.credits : 'Done'));
  else say(data.error || 'Refused');
  refresh();
  return ok;
}

$('login').addEventListener('click', async () => {
  const pin = $('pin').value;
  $('pin').value = '';
  if (await staffCall('login', { pin })) {
    staff = true;
    $('staff-login').hidden = true;
    $('staff-tools').hidden = false;
  }
});
$('skip').addEventListener('click', () => staffCall('skip'));
$('clear').addEventListener('click', () => staffCall('clear'));
$('add-credits').addEventListener('click', () =>
  staffCall('credits', { add: Number($('credits').value) }));

refresh();
setInterval(refresh, POLL_MS);
