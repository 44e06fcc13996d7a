// English and Turkish texts; the language comes from navigator.language. No DOM.
(function (root) {
  'use strict';
  var T = root.Tembrix = root.Tembrix || {};

  var STRINGS = {
    en: {
      appName: 'Tembrix',
      games: 'Games', menu: 'Game menu', settings: 'Settings', theme: 'Appearance',
      themeSystem: 'System', themeLight: 'Light', themeDark: 'Dark',
      detach: 'Open in a window', attach: 'Back to the tray', close: 'Close', about: 'About Tembrix',
      score: 'Score', best: 'Best', moves: 'Moves', time: 'Time', mines: 'Mines', wins: 'Streak',
      newGame: 'New game', pause: 'Pause', resume: 'Resume', paused: 'Paused', playAgain: 'Play again',
      keepGoing: 'Keep going', gameOver: 'Game over', youWin: 'You win!', youLose: 'You lose',
      newBest: 'New best!', draw: 'Draw', copyCard: 'Copy card', saveCard: 'Save card',
      downloadCard: 'Download card', pressToStart: 'Press an arrow key or tap to start',
      signedInAs: 'Signed in as {0}', signedIn: 'Signed in', signInFailed: 'Sign-in failed: {0}',
      noBest: 'No best yet', bestIs: 'Best: {0}',
      'name.2048': '2048', 'name.snake': 'Snake', 'name.mines': 'Minesweeper',
      'name.memory': 'Memory', 'name.connect4': 'Connect Four',
      'desc.2048': 'Slide and merge tiles to reach 2048.',
      'desc.snake': 'Eat, grow, and don\u2019t bite yourself.',
      'desc.mines': 'Clear the field without hitting a mine.',
      'desc.memory': 'Find all the pairs in as few moves as you can.',
      'desc.connect4': 'Four in a row, against the computer or a friend on your network.',
      'help.2048': 'Arrow keys or WASD, or swipe. N: new game.',
      'help.snake': 'Arrow keys or WASD, or swipe. Space: pause.',
      'help.mines': 'Click to open, right-click or F to flag. Arrows + Space also work.',
      'help.memory': 'Click two cards, or use arrows + Space. N: new game.',
      'help.connect4': 'Click a column, or press 1\u20137 / arrows + Space. N: new game.',
      'level.easy': 'Easy', 'level.medium': 'Medium', 'level.hard': 'Hard',
      mode: 'Mode', 'mode.ai': 'Computer', 'mode.local': 'Same screen', 'mode.lan': 'Network',
      yourTurn: 'Your turn', theirTurn: 'Opponent\u2019s turn', aiThinking: 'Computer is thinking\u2026',
      redTurn: 'Red to move', yellowTurn: 'Yellow to move', redWins: 'Red wins!', yellowWins: 'Yellow wins!',
      you: 'You', computer: 'Computer', opponent: 'Opponent',
      lanHost: 'Host a game', lanLeave: 'Leave', lanJoin: 'Join', lanPeers: 'Players on your network',
      lanSearching: 'Looking for players\u2026', lanNoPeers: 'No one is hosting yet.',
      lanHosting: 'Hosting as {0} \u2014 waiting for a player', lanStarting: 'Starting the server\u2026',
      lanJoining: 'Joining {0}\u2026',
      lanConnectedHost: 'Connected \u2014 you host, {0} joined', lanConnectedGuest: 'Connected to {0}',
      lanGuest: 'a guest', lanHostName: 'the host',
      lanClosed: 'The other player left.', lanNeedsApp: 'Network play needs the Tembrix app.',
      lanRematch: 'Rematch', lanWaitRematch: 'Waiting for the other player\u2026',
      lanWantsRematch: 'The other player wants a rematch.',
      cardSaved: 'Card downloaded', pausedHint: 'Press Space or click to resume',
      // Connect Four, Memory and the game menu: levels, deck sizes and what screen readers hear
      nowPlaying: 'Playing', level: 'Level', 'c4.board': 'Connect Four board',
      'c4.column': 'Column {0}, {1} free', 'c4.columnFull': 'Column {0}, full',
      'c4.youPlayed': 'You played column {0}', 'c4.computerPlayed': 'Computer played column {0}',
      'c4.redPlayed': 'Red played column {0}', 'c4.yellowPlayed': 'Yellow played column {0}',
      'c4.opponentPlayed': 'Opponent played column {0}', streakIs: 'Streak: {0}',
      'mem.size': 'Deck size', 'mem.cards': 'Cards', 'mem.faceDown': 'Face down, row {0}, column {1}',
      'mem.shown': '{0}, row {1}, column {2}', 'mem.matched': '{0}, matched, row {1}, column {2}',
      'mem.match': 'Match: {0}', 'mem.miss': 'No match: {0} and {1}', 'mem.movesIs': 'Moves: {0}',
      'mem.won': 'All pairs found in {0} moves',
      'sym.0': 'Heart', 'sym.1': 'Star', 'sym.2': 'Circle', 'sym.3': 'Square', 'sym.4': 'Triangle',
      'sym.5': 'Diamond', 'sym.6': 'Moon', 'sym.7': 'Hexagon', 'sym.8': 'Cross', 'sym.9': 'Lightning',
      'sym.10': 'Ring', 'sym.11': 'Drop', 'sym.12': 'Pentagon', 'sym.13': 'Arrow', 'sym.14': 'Cloud',
      'sym.15': 'Flag', 'sym.16': 'Leaf', 'sym.17': 'Hourglass',
      lanYourName: 'Your name', lanBusy: '{0} is already playing with someone else.',
      lanLost: 'Connection lost \u2014 waiting for {0} to come back', lanBack: '{0} is back',
      lanVersion: 'The other player has a different version of Tembrix: the two apps must be updated to play together.',
      // The shared LAN lobby, Memory over the LAN and Reversi
      'lobby.game': 'Game to play', 'mode.solo': 'Solo',
      'mem.yourTurn': 'Your turn \u2014 find a pair', 'mem.theirTurn': '{0} is playing',
      'mem.scores': 'You {0} \u00b7 {1} {2}', 'mem.theyMatched': '{0} found a pair: {1}',
      'mem.theyMissed': '{0} missed: {1} and {2}', 'mem.youWon': 'You win, {0} to {1}!',
      'mem.theyWon': '{0} wins, {1} to {2}', 'mem.tie': 'A tie, {0} each',
      'mem.waitDeal': 'Waiting for the host to deal\u2026', pairs: 'Pairs',
      'name.reversi': 'Reversi', 'desc.reversi': 'Flank and flip discs: the colour with more wins. Against the computer or a friend on your network.',
      'help.reversi': 'Click a cell, or use arrows + Space. N: new game.',
      'rv.board': 'Reversi board', 'rv.black': 'Black', 'rv.white': 'White',
      'rv.cell': '{0}, {1}', 'rv.cellEmpty': 'Empty, {0}', 'rv.cellMove': 'Empty, {0}, you can play here',
      'rv.played': '{0} played {1}, turning {2}', 'rv.passes': '{0} has no move and passes',
      'rv.counts': 'Black {0} \u2013 White {1}', 'rv.blackTurn': 'Black to move', 'rv.whiteTurn': 'White to move',
      'rv.blackWins': 'Black wins!', 'rv.whiteWins': 'White wins!'
    },
    tr: {
      appName: 'Tembrix',
      games: 'Oyunlar', menu: 'Oyun menüsü', settings: 'Ayarlar', theme: 'Görünüm',
      themeSystem: 'Sistem', themeLight: 'Açık', themeDark: 'Koyu',
      detach: 'Pencerede aç', attach: 'Tepsiye geri dön', close: 'Kapat', about: 'Tembrix hakkında',
      score: 'Skor', best: 'Rekor', moves: 'Hamle', time: 'Süre', mines: 'Mayın', wins: 'Seri',
      newGame: 'Yeni oyun', pause: 'Duraklat', resume: 'Devam et', paused: 'Duraklatıldı', playAgain: 'Tekrar oyna',
      keepGoing: 'Devam et', gameOver: 'Oyun bitti', youWin: 'Kazandın!', youLose: 'Kaybettin',
      newBest: 'Yeni rekor!', draw: 'Berabere', copyCard: 'Kartı kopyala', saveCard: 'Kartı kaydet',
      downloadCard: 'Kartı indir', pressToStart: 'Başlamak için bir ok tuşuna bas ya da dokun',
      signedInAs: '{0} olarak giriş yapıldı', signedIn: 'Giriş yapıldı', signInFailed: 'Giriş başarısız: {0}',
      noBest: 'Henüz rekor yok', bestIs: 'Rekor: {0}',
      'name.2048': '2048', 'name.snake': 'Yılan', 'name.mines': 'Mayın Tarlası',
      'name.memory': 'Hafıza', 'name.connect4': 'Dört Bağla',
      'desc.2048': 'Karoları kaydır, birleştir, 2048\u2019e ulaş.',
      'desc.snake': 'Ye, büyü, kendini ısırma.',
      'desc.mines': 'Mayınlara basmadan tarlayı temizle.',
      'desc.memory': 'Bütün eşleri olabildiğince az hamlede bul.',
      'desc.connect4': 'Dördü yan yana getir: bilgisayara ya da ağdaki bir arkadaşına karşı.',
      'help.2048': 'Ok tuşları ya da WASD, veya kaydır. N: yeni oyun.',
      'help.snake': 'Ok tuşları ya da WASD, veya kaydır. Boşluk: duraklat.',
      'help.mines': 'Açmak için tıkla, bayrak için sağ tık ya da F. Oklar + Boşluk da olur.',
      'help.memory': 'İki kart aç ya da oklar + Boşluk kullan. N: yeni oyun.',
      'help.connect4': 'Bir sütuna tıkla ya da 1\u20137 / oklar + Boşluk. N: yeni oyun.',
      'level.easy': 'Kolay', 'level.medium': 'Orta', 'level.hard': 'Zor',
      mode: 'Mod', 'mode.ai': 'Bilgisayar', 'mode.local': 'Aynı ekran', 'mode.lan': 'Ağ',
      yourTurn: 'Sıra sende', theirTurn: 'Sıra rakipte', aiThinking: 'Bilgisayar düşünüyor\u2026',
      redTurn: 'Sıra kırmızıda', yellowTurn: 'Sıra sarıda', redWins: 'Kırmızı kazandı!', yellowWins: 'Sarı kazandı!',
      you: 'Sen', computer: 'Bilgisayar', opponent: 'Rakip',
      lanHost: 'Oyun kur', lanLeave: 'Ayrıl', lanJoin: 'Katıl', lanPeers: 'Ağındaki oyuncular',
      lanSearching: 'Oyuncular aranıyor\u2026', lanNoPeers: 'Henüz oyun kuran yok.',
      lanHosting: '{0} adıyla kuruldu \u2014 oyuncu bekleniyor', lanStarting: 'Sunucu başlatılıyor\u2026',
      lanJoining: '{0} oyununa katılınıyor\u2026',
      lanConnectedHost: 'Bağlandı \u2014 sen kurdun, {0} katıldı', lanConnectedGuest: '{0} ile bağlandı',
      lanGuest: 'bir konuk', lanHostName: 'kurucu',
      lanClosed: 'Diğer oyuncu ayrıldı.', lanNeedsApp: 'Ağ oyunu için Tembrix uygulaması gerekir.',
      lanRematch: 'Rövanş', lanWaitRematch: 'Diğer oyuncu bekleniyor\u2026',
      lanWantsRematch: 'Diğer oyuncu rövanş istiyor.',
      cardSaved: 'Kart indirildi', pausedHint: 'Devam etmek için Boşluk\u2019a bas ya da tıkla',
      // Connect Four, Memory and the game menu: levels, deck sizes and what screen readers hear
      nowPlaying: 'Oynanıyor', level: 'Seviye', 'c4.board': 'Dört Bağla tahtası',
      'c4.column': '{0}. sütun, {1} boş', 'c4.columnFull': '{0}. sütun, dolu',
      'c4.youPlayed': '{0}. sütuna oynadın', 'c4.computerPlayed': 'Bilgisayar {0}. sütuna oynadı',
      'c4.redPlayed': 'Kırmızı {0}. sütuna oynadı', 'c4.yellowPlayed': 'Sarı {0}. sütuna oynadı',
      'c4.opponentPlayed': 'Rakip {0}. sütuna oynadı', streakIs: 'Seri: {0}',
      'mem.size': 'Deste boyu', 'mem.cards': 'Kartlar', 'mem.faceDown': 'Kapalı, {0}. satır, {1}. sütun',
      'mem.shown': '{0}, {1}. satır, {2}. sütun', 'mem.matched': '{0}, eşlendi, {1}. satır, {2}. sütun',
      'mem.match': 'Eş bulundu: {0}', 'mem.miss': 'Eş değil: {0} ve {1}', 'mem.movesIs': 'Hamle: {0}',
      'mem.won': 'Bütün eşler {0} hamlede bulundu',
      'sym.0': 'Kalp', 'sym.1': 'Yıldız', 'sym.2': 'Daire', 'sym.3': 'Kare', 'sym.4': 'Üçgen',
      'sym.5': 'Baklava', 'sym.6': 'Ay', 'sym.7': 'Altıgen', 'sym.8': 'Artı', 'sym.9': 'Şimşek',
      'sym.10': 'Halka', 'sym.11': 'Damla', 'sym.12': 'Beşgen', 'sym.13': 'Ok', 'sym.14': 'Bulut',
      'sym.15': 'Bayrak', 'sym.16': 'Yaprak', 'sym.17': 'Kum saati',
      lanYourName: 'Adın', lanBusy: '{0} şu anda başka biriyle oynuyor.',
      lanLost: 'Bağlantı koptu \u2014 {0} adlı oyuncunun dönmesi bekleniyor', lanBack: '{0} geri döndü',
      lanVersion: 'Diğer oyuncuda Tembrix\'in başka bir sürümü var: birlikte oynamak için iki uygulama da güncellenmeli.',
      // The shared LAN lobby, Memory over the LAN and Reversi
      'lobby.game': 'Oynanacak oyun', 'mode.solo': 'Tek kişi',
      'mem.yourTurn': 'Sıra sende \u2014 bir eş bul', 'mem.theirTurn': 'Sıra {0} adlı oyuncuda',
      'mem.scores': 'Sen {0} \u00b7 {1} {2}', 'mem.theyMatched': '{0} bir eş buldu: {1}',
      'mem.theyMissed': '{0} bulamadı: {1} ve {2}', 'mem.youWon': 'Kazandın, {0}\u2013{1}!',
      'mem.theyWon': '{0} kazandı, {1}\u2013{2}', 'mem.tie': 'Berabere, {0}\u2013{0}',
      'mem.waitDeal': 'Kurucunun kartları dağıtması bekleniyor\u2026', pairs: 'Eşler',
      'name.reversi': 'Reversi', 'desc.reversi': 'Taşları kuşat ve çevir: çok taşı olan renk kazanır. Bilgisayara ya da ağdaki bir arkadaşına karşı.',
      'help.reversi': 'Bir kareye tıkla ya da oklar + Boşluk kullan. N: yeni oyun.',
      'rv.board': 'Reversi tahtası', 'rv.black': 'Siyah', 'rv.white': 'Beyaz',
      'rv.cell': '{0}, {1}', 'rv.cellEmpty': 'Boş, {0}', 'rv.cellMove': 'Boş, {0}, buraya oynayabilirsin',
      'rv.played': '{0}: {1}, {2} taş çevrildi', 'rv.passes': '{0} oynayamıyor, pas geçiyor',
      'rv.counts': 'Siyah {0} \u2013 Beyaz {1}', 'rv.blackTurn': 'Sıra siyahta', 'rv.whiteTurn': 'Sıra beyazda',
      'rv.blackWins': 'Siyah kazandı!', 'rv.whiteWins': 'Beyaz kazandı!'
    }
  };

  function pick(language, languages) {
    var first = language || (Array.isArray(languages) && languages[0]) || '';
    return /^tr\b/i.test(String(first)) ? 'tr' : 'en';
  }

  function make(lang) {
    var table = STRINGS[lang] || STRINGS.en;
    function t(key) {
      var s = Object.prototype.hasOwnProperty.call(table, key) ? table[key] : STRINGS.en[key];
      if (s === undefined) s = key;
      for (var i = 1; i < arguments.length; i++) s = s.split('{' + (i - 1) + '}').join(String(arguments[i]));
      return s;
    }
    return { lang: lang, t: t };
  }

  T.i18n = { STRINGS: STRINGS, pick: pick, make: make };
})(typeof window !== 'undefined' ? window : globalThis);
