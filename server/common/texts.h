#pragma once
// Every text the server sends to a person. The client shows them as they come, so they are
// Turkish; a few (marked) are texts the client reacts to and must not change.

namespace vorta::server::texts {

// HTTP envelope
inline constexpr char bad_json[] = "Geçersiz istek: gövde bir JSON nesnesi olmalı";
inline constexpr char body_too_large[] = "İstek gövdesi çok büyük (en fazla 64 KiB)";
inline constexpr char bad_field[] = "Geçersiz alan: %1";
inline constexpr char no_route[] = "Böyle bir adres yok";
inline constexpr char wrong_method[] = "Bu adres bu yöntemi desteklemiyor";
inline constexpr char bad_request[] = "Geçersiz HTTP isteği";
inline constexpr char header_too_large[] = "İstek başlıkları çok büyük (en fazla 16 KiB)";
inline constexpr char pipelined_upgrade[] =
    "WebSocket bağlantısı, aynı bağlantıdaki önceki istek yanıtlanmadan istenemez";
inline constexpr char websocket_only[] = "Bu adres yalnızca WebSocket bağlantısı kabul eder";
inline constexpr char store_failed[] = "Sunucu kaydı yazamadı, lütfen tekrar dene";
inline constexpr char too_many_tries[] =
    "Çok fazla deneme yaptın; lütfen biraz bekleyip tekrar dene";
inline constexpr char server_busy[] = "Sunucu şu an çok yoğun; lütfen birazdan tekrar dene";

// the page's files (--web-root)
inline constexpr char no_file[] = "Böyle bir dosya yok";
inline constexpr char bad_file_path[] = "Geçersiz dosya yolu";

// accounts
inline constexpr char not_signed_in[] = "Giriş yapmalısın";
inline constexpr char session_invalid[] = "Oturumun geçersiz, yeniden giriş yap";
inline constexpr char bad_username[] =
    "Kullanıcı adı 3-24 karakter olmalı; harf, rakam, '_', '.' veya '-' kullan";
inline constexpr char bad_email[] = "Geçerli bir e-posta adresi gir";
inline constexpr char bad_password[] = "Şifre 6-128 karakter olmalı";
inline constexpr char username_taken[] = "Bu kullanıcı adı alınmış";
inline constexpr char email_taken[] = "Bu e-posta ile kayıtlı bir hesap var";
inline constexpr char login_failed[] = "Kullanıcı adı/e-posta veya şifre hatalı";
inline constexpr char admin_only[] = "Bu işlem için yönetici yetkisi gerekli";
// the client falls back to the same text when the reason is missing
inline constexpr char logged_in_elsewhere[] = "Başka bir cihazdan giriş yapıldı";
inline constexpr char signed_out[] = "Oturumun kapatıldı";

// tables
inline constexpr char table_name[] = "Masa %1";
// the client looks for "zaten bir masada" in this text and then goes to the user's own table
inline constexpr char already_seated[] = "Sen zaten bir masadasın";
inline constexpr char table_limit[] = "Açık masa sınırına ulaşıldı (%1); biraz sonra tekrar dene";
inline constexpr char table_not_found[] = "Masa bulunamadı";
// a code that no open table has: never there, or its table has closed
inline constexpr char code_not_found[] = "Bu koda açık bir masa yok";
inline constexpr char table_not_open[] = "Bu masa artık oyuncu almıyor";
inline constexpr char table_full[] = "Masa dolu";
inline constexpr char not_seated[] = "Bu masada oturmuyorsun";
inline constexpr char creator_only[] = "Bunu yalnızca masayı kuran yapabilir";
inline constexpr char seat_out_of_range[] = "Koltuk numarası geçersiz";
inline constexpr char seat_taken[] = "Bu koltuk dolu";
inline constexpr char no_empty_seat[] = "Boş koltuk yok";
inline constexpr char seat_not_bot[] = "Bu koltukta bot yok";
inline constexpr char too_few_players[] = "Başlatmak için en az 2 oyuncu gerekli";
inline constexpr char game_running[] = "Bu masada oyun sürüyor";
inline constexpr char not_enough_chips[] = "Yeterli çipin yok";
inline constexpr char table_killed[] = "Masa admin tarafından silindi";
inline constexpr char bad_limit[] = "Açık oda limiti 1 ile 500 arasında olmalı";
// the process that runs the table could not be reached; another takes it over shortly
inline constexpr char table_owner_away[] =
    "Masanın sunucusuna şu an ulaşılamıyor; birkaç saniye sonra tekrar dene";

// games
inline constexpr char game_not_found[] = "Oyun bulunamadı";
inline constexpr char not_a_player[] = "Bu oyunda oyuncu değilsin";
inline constexpr char game_over[] = "Oyun bitti";
inline constexpr char unknown_action[] = "Bilinmeyen hamle: %1";
inline constexpr char not_your_turn[] = "Sıra sende değil";
inline constexpr char engine_pending[] = "Bu hamle henüz oynanamıyor";
inline constexpr char chat_empty[] = "Boş mesaj gönderilemez";
inline constexpr char bad_event[] = "Geçersiz olay";

// the kept games
inline constexpr char kept_game_not_found[] = "Bu oyun geçmişte yok";
inline constexpr char not_your_game[] = "Bu oyun senin geçmişinde değil";
inline constexpr char replay_failed[] = "Oyun yeniden oynatılamadı";
inline constexpr char bad_cursor[] = "Geçersiz sayfa imi";
inline constexpr char user_not_found[] = "Böyle bir kullanıcı yok";
inline constexpr char not_yourself[] = "Kendine istek gönderemezsin";
inline constexpr char you_blocked_them[] = "Bu kişiyi engelledin; önce engeli kaldır";
inline constexpr char no_friend_request[] = "Böyle bir arkadaşlık isteği yok";
inline constexpr char not_a_friend[] = "Yalnızca arkadaşlarını davet edebilirsin";

} // namespace vorta::server::texts
