// Asio and Beast are built with separate compilation (BOOST_ASIO_SEPARATE_COMPILATION,
// BOOST_BEAST_SEPARATE_COMPILATION, set for everything that links kesp-connect): what
// they do not need to keep in headers is compiled here, once, instead of in every
// translation unit that includes them.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
