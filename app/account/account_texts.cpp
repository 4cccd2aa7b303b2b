/*
 * Adds a table of translated texts to the translation service by constructing one registration
 * object during static initialisation. Nothing outside can name that object, so the build must
 * link this unit in for the rows to exist.
 */
#include "app/core/translation_service.h"

// Texts of the password login and the agreement pages.
namespace {
// Each row is the key, then English, Traditional Chinese, Russian and Vietnamese, in that fixed
// order. Neighbouring literals without a comma form one text, as in "agreement_text", so a stray
// comma would shift the later languages. Keys are matched as written, including the "?" in
// "forget_password?" and the spaces in "name is empty". The "agree_protocol" pieces carry their
// own spaces at the joins.
const app::TextRowsRegistration accountTexts{
    {"agreement_text",
     "In order to better protect your legal rights and interests, please read and agree tp the \u201cUser Agreement",
     "為了更好地保護您的合法權益，請閱讀並同意\u201c用戶協議", "Чтобы лучше защитить ваши законные права и интересы, "
     "прочитайте и примите \u201cПользовательское соглашение", "Để bảo vệ tốt hơn quyền và lợi ích hợp pháp của bạn, "
     "vui lòng đọc và đồng ý với \u201cThỏa thuận người dùng"},
    {"disagree", "Disagree", "不同意", "Не согласен", "Không đồng ý"},
    {"login_pwd_tips", "Password field is empty", "密碼不能為空", "Поле пароля пустое", "Chưa nhập mật khẩu"},
    {"welcome_back", "Welcome Back!", "歡迎回來！", "С возвращением!", "Chào mừng trở lại!"},
    {"sign_to_chatting", "Sign in to continue chatting", "登錄以繼續聊天", "Войдите, чтобы продолжить общение",
     "Đăng nhập để tiếp tục trò chuyện"},
    {"enter_account_name", "Enter account Name", "輸入賬號名稱", "Введите имя аккаунта", "Nhập tên tài khoản"},
    {"forget_password?", "Forget password?", "忘記密碼？", "Забыли пароль?", "Quên mật khẩu?"},
    {"register_account", "Register Account", "註冊賬號", "Регистрация", "Đăng ký tài khoản"},
    {"login", "Sign in", "登錄", "Войти", "Đăng nhập"},
    {"agree_protocol1", "I agree to the ", "我同意", "Я принимаю ", "Tôi đồng ý với "},
    {"agree_protocol2", " \"User Agreement\" ", " \"用戶協議\" ", " \"Пользовательское соглашение\" ",
     " \"Thỏa thuận người dùng\" "},
    {"agree_protocol3", "and ", "和", "и ", "và "},
    {"agree_protocol4", "\"Privacy Policy\"", "\"隱私政策\"", "\"Политику конфиденциальности\"",
     "\"Chính sách bảo mật\""},
    {"account_has_been_cancelled", "Account has been cancelled", "賬號已註銷", "Аккаунт удалён",
     "Tài khoản đã bị hủy"},
    {"agreement", "Agreement", "協議", "Соглашение", "Thỏa thuận"},
    {"name is empty", "name is empty", "請輸入賬號", "Введите имя аккаунта", "Vui lòng nhập tên tài khoản"},
};
} // namespace
